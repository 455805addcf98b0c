#pragma once
// What MainMQ subscribes on a connection with the simple real-time feed on, in its order: the
// user's own channel, the fixed data topics with the user's push topic among them, the index
// topics, and the topics that follow them. Written out here rather than taken from the client so
// that the tests hold the client to the list.

#include <string>
#include <vector>

namespace varnok::testkit {

inline std::vector<std::string> ExpectedMainMQTopics(const std::string& AUserIdTopic,
                                                     const std::string& AVuzizuUserId) {
    std::vector<std::string> topics;
    if (!AUserIdTopic.empty()) topics.push_back(AUserIdTopic);
    topics.insert(topics.end(),
                  {"CS", "LSP", "LVP", "LCR", "ST", "DC", "CD", "SCR", "SYS", "XP", "TC", "/push/alluser"});
    topics.push_back("/push/" + AVuzizuUserId);
    topics.insert(topics.end(), {"/time/alarm/",
                                 "/markettime/",
                                 "/hprice/",
                                 "PAD",
                                 "LVL",
                                 "SKWD",
                                 "TDS",
                                 "XCS",
                                 "MSH",
                                 "PGL",
                                 "TSP",
                                 "TBP",
                                 "RVI",
                                 "TMC",
                                 "TPI/0001",
                                 "TPI/1001",
                                 "/StockIndexData/",
                                 "/scx/",
                                 "/tpx/",
                                 "/psx/",
                                 "/TPU/",
                                 "/CMK/",
                                 "/CMQ/",
                                 "LZR",
                                 "CMIS",
                                 "ISS",
                                 "ndv/#",
                                 "smpl/sise",
                                 "smpl/rs",
                                 "smpl/nh"});
    return topics;
}

}  // namespace varnok::testkit
