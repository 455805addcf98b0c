#pragma once
// The broker library's real-time records as its stand-in pushes them, for the benchmarks that feed a
// Vuzizu session: a trade tick ("11") and an order book of ten levels a side ("12") of one stock, their
// prices and volumes stepping with ASeq so that consecutive records differ.
#include <nlohmann/json.hpp>

namespace varnok::bench {

using nlohmann::json;

inline json TickRecord(const char* ACode, long long ASeq) {
    json row = {{"jongcode", ACode},
                {"curjuka", {{"v", 71000 + (ASeq % 5) * 100}, {"a", 2}}},
                {"nowvol", {{"v", 10 + ASeq % 7}, {"a", ASeq % 2 ? 'S' : 'B'}}},
                {"time2", "101500"},
                {"debirate", 0.14},
                {"chegyulrate", 101.5}};
    for (const char* f :
         {"startjuka", "highjuka", "lowjuka", "medohoka", "mesuhoka", "debi", "nowmoney", "mesusumvolume",
          "medosumvolume", "upjuka", "downjuka", "volume", "money", "siserate", "befminvol", "befmindebi",
          "startdebirate", "highdebirate", "lowdebirate"})
        row[f] = 71000;
    for (const char* f : {"hightime", "lowtime", "jang", "sisegubun", "updowngubun", "sisesec", "updownflag"})
        row[f] = "1";
    return {{"OutBlock1", {row}}};
}

inline json BookRecord(const char* ACode, long long ASeq) {
    const int base = 71000 + static_cast<int>(ASeq % 5) * 100;
    json rows = json::array();
    for (int i = 0; i < 10; ++i)
        rows.push_back({{"medohoka", {{"v", base + 100 + i * 100}, {"a", 2}}},
                        {"medovol", 100 + i + ASeq % 50},
                        {"medodebi", i},
                        {"mesuhoka", {{"v", base - i * 100}, {"a", 5}}},
                        {"mesuvol", 200 + i + ASeq % 30},
                        {"mesudebi", -i}});
    json head = {{"time", "101500"}};
    for (const char* f :
         {"medotot", "mesutot", "medototto", "mesutotto", "diffmesumedo", "medodebitot", "mesudebitot",
          "dongsigubun", "expectjuka", "expectvol", "expectdebi", "expectrate"})
        head[f] = 0;
    head["medotot"] = 2000;
    head["mesutot"] = 3000;
    return {
        {"OutBlock1", {{{"jongcode", ACode}, {"vigubun", 0}}}}, {"OutBlock2", rows}, {"OutBlock3", {head}}};
}

}  // namespace varnok::bench
