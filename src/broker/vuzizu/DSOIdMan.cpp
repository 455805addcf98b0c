/*
 * Gives the numeric ids of broker requests a readable Korean text. The constructor copies a fixed
 * table into a hash map, and both forms of Desc read that map without changing it. The int form
 * turns its number into decimal text first, so 210016 finds "당일주문체결3".
 */
#include "broker/vuzizu/DSOIdMan.h"

#include "foundation/ProcessContext.h"

namespace varnok::vuzizu {

TDSOIdMan::TDSOIdMan() {
    static const std::pair<const char*, const char*> table[] = {
        {"100001", "현금매수"},
        {"100002", "현금매도"},
        {"100004", "주문취소"},
        {"201001", "당일주문체결"},
        {"201007", "체결기준거래내역_신조회"},
        {"202021", "체결기준잔고5"},
        {"204006", "가정산예수현황"},
        {"205020", "일자별매매손익2"},
        {"210006", "미체결내역"},
        {"210007", "체결기준거래내역"},
        {"210016", "당일주문체결3"},
        {"300001", "주식현재가"},
        {"300002", "주식현재가_호가체결"},
        {"300008", "주식현재가_PRICETABLE"},
        {"301004", "수정일자별주가"},
        {"306107", "선물60분봉강도"},
        {"307015", "매수신호"},
        {"308005", "매매신호"},
        {"311003", "전업종지수"},
        {"313001", "3일거래대금평균"},
        {"325001", "프로그램매매 종합현황"},
        {"401001", "수정챠트일봉"},
        {"701001", "주요해외지수"},
        {"336200", "Finder_Radar(336200)"},
        {"336203", "Finder_Quant(336203)"},
        {"308100", "비밀노트"},
        {"710001", "신시황종합정보"},
        {"912308", "시뮬레이션_매매내역2"},
    };
    // An id listed twice would keep its first text, because emplace leaves an existing key alone.
    for (const auto& [id, desc] : table) FDic.emplace(id, desc);
}

std::string TDSOIdMan::Desc(const std::string& ADSOId) const {
    // Looked up with find, since operator[] would add a missing id and cannot be used in a const
    // method.
    auto it = FDic.find(ADSOId);
    return it == FDic.end() ? std::string() : it->second;
}

TDSOIdMan& DSOIdMan() {
    return ContextOwned<TDSOIdMan>();
}

}  // namespace varnok::vuzizu
