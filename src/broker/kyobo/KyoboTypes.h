#pragma once
// The records of the Kyobo control: the replies of its TR queries and its realtime records, each a
// fixed-width CP949 byte layout read by ReadRecord<T> (broker/kyobo/RecordKit.h). Field names are the
// broker's own; the comment after a field says what it feeds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "broker/kyobo/RecordKit.h"

namespace varnok::kyobo {

// --- TR replies ---

// Holdings reply, head: the account and the number of rows that follow.
struct TMyTRSACA609Q1OutRec1 {
    static constexpr size_t Size = 53;
    static std::span<const TFieldDef<TMyTRSACA609Q1OutRec1>> Fields();

    std::string acno;
    double slby_fee_rt = 0;
    int64_t thdy_prls_tamt = 0;
    std::string nRecCount;  // number of rows that follow
};

// Holdings reply, one holding.
struct TMyTRSACA609Q1OutRec2 {
    static constexpr size_t Size = 618;
    static std::span<const TFieldDef<TMyTRSACA609Q1OutRec2>> Fields();

    std::string acno;
    std::string crbl_dtcd;
    std::string crbl_dstn_name;
    std::string itms_code;  // StockCode
    std::string itms_name;  // StockName
    std::string cmph_sptx_dtcd;
    double crbl_qnty = 0;
    int64_t byng_amt = 0;
    int64_t cncd_base_crbl_qnty = 0;  // TotalQty; rows ≤ 0 skipped
    int64_t cncd_base_byng_amt = 0;   // TotalBuyPriceByChekyeol
    int64_t buyn_unpr = 0;            // BuyUPrice
    int64_t bep_unpr = 0;
    double tday_slng_cncd_qnty = 0;
    double tday_slng_cncd_amt = 0;
    double tday_byng_cncd_qnty = 0;
    double tday_byng_cncd_amt = 0;
    double prdy_slng_cncd_qnty = 0;
    double prdy_slng_cncd_amt = 0;
    double prdy_byng_cncd_qnty = 0;
    double prdy_byng_cncd_amt = 0;
    int64_t wrhs_schl_qnty = 0;
    int64_t prdy_clpr = 0;
    int64_t itms_stpr = 0;
    int64_t vltn_amt = 0;   // EvalAmt
    int64_t unrl_prls = 0;  // PLChange
    double unrl_bnrt = 0;   // PLRate
    int64_t txch_amt = 0;   // TaxAmt
    double slby_fee = 0;    // FeeAmt (truncated)
    int64_t bond_qnty_unit_undr_qnty = 0;
    std::string crdt_dtcd;  // MoneyTypeText
    std::string ftrs_lnkd_acno;
    std::string byng_date;  // LoanDateText
    std::string expt_date;
    int64_t slng_able_qnty = 0;  // AvailQty
    int64_t thdy_prls_amt = 0;
};

// Holdings reply, tail: the key a further page starts from (empty on the last page).
struct TMyTRSACA609Q1OutRec3 {
    static constexpr size_t Size = 33;
    static std::span<const TFieldDef<TMyTRSACA609Q1OutRec3>> Fields();

    std::string crbl_dtcd;  // continuation key
    std::string itms_code;  // continuation key
    std::string crdt_dtcd;  // continuation key; non-empty with byng_date = more pages
    std::string byng_date;  // continuation key
    std::string crbl_srno;  // continuation key
};

// Orders of the day, one order.
struct TMyTRSACA073Q2OutRec1 {
    static constexpr size_t Size = 544;
    static std::span<const TFieldDef<TMyTRSACA073Q2OutRec1>> Fields();

    std::string oder_date;
    std::string mrkt_dtcd;
    std::string oder_no;                  // OrderNo / order_no
    std::string oror_no;                  // OrgOrderNo / org_order_no
    std::string itms_code;                // StockCode / jong_code, ItemCode
    std::string intg_itms_krn_abwr_name;  // StockName / ItemName
    std::string slby_dtcd;                // OrderType
    std::string aspr_ptcd;                // BidPriceCode, AsprPtCd
    int64_t oder_qnty = 0;                // OrdQty / order_cnt
    int64_t oder_unpr = 0;                // OrdUPrice / order_price
    int64_t cncd_qnty = 0;                // CheQty / contract_cnt
    int64_t cncd_unpr = 0;                // CheUPrice / contract_price
    int64_t cncd_sum_qnty = 0;            // sum_contract_cnt
    int64_t ncnt_qnty = 0;                // MicheQty / non_contract_cnt
    std::string crct_cncl_dtcd;
    std::string loan_date;
    std::string rgsn_id;
    int64_t cnfm_qnty = 0;
    std::string chnl_dtcd;
    std::string crdt_trns_dtcd;  // MoneyTypeText
    std::string oder_detm;       // OrdTimeText, OrdTimeTextDisp
    std::string oder_trtm_sts_dtcd;
    std::string oder_trtm_sts_dstn_name;  // OrdStatusName / order_gubun
    std::string rjct_ptcd;
    std::string rjct_ptrn_name;
    std::string cncd_detm;
    std::string byng_date;
    std::string sptx_dtcd;
    std::string frml_ovtm_dtcd;  // JangTimeGB
    std::string mncm_indc_no;
    std::string aspr_ptrn_name;  // AsprPtrnName / meme_gubun
    std::string acno;            // AccNo
    std::string ftrs_sbsn_dtcd;
    std::string ftrs_lnkd_acno;
    std::string oder_syst_dtcd;
};

// Orders of the day, tail: a positive oder_no announces a further page.
struct TMyTRSACA073Q2OutRec2 {
    static constexpr size_t Size = 42;
    static std::span<const TFieldDef<TMyTRSACA073Q2OutRec2>> Fields();

    std::string oder_no;  // positive = more pages
    std::string acct_mngm_opun_code;
    std::string cncd_no;
    int64_t cncd_unpr = 0;
};

// Deposit reply.
struct TMyTRSACA314Q1OutRec1 {
    static constexpr size_t Size = 880;
    static std::span<const TFieldDef<TMyTRSACA314Q1OutRec1>> Fields();

    std::string nxdy_bzop_date;
    int64_t nxdy_dpsg_cash = 0;
    int64_t nxdy_dprv = 0;  // "nxdy_dprv"
    int64_t nxdy_byng_amt = 0;
    int64_t nxdy_slng_amt = 0;
    int64_t nxdy_stlm_schl_amt = 0;
    std::string n2dy_bzop_date;
    int64_t n2dy_dpsg_cash = 0;
    int64_t n2dy_dprv = 0;  // "n2dy_dprv"
    int64_t n2dy_byng_amt = 0;
    int64_t n2dy_slng_amt = 0;
    int64_t n2dy_stlm_schl_amt = 0;
    int64_t dprv = 0;           // "dprv"
    int64_t fngd_vltn_amt = 0;  // "fngd_vltn_amt"
    int64_t cash_mrgn = 0;
    int64_t crdt_loan_cash_mrgn = 0;
    int64_t crdt_cltr_cash_amt = 0;
    int64_t add_cltr_cash_amt = 0;
    int64_t stlm_slng_amt = 0;  // "stlm_slng_amt"
    int64_t rcvb_scrt_scrm_amt = 0;
    int64_t chck_mnrc_amt = 0;
    int64_t etc_chck_mnrc_amt = 0;
    int64_t rstr_amt = 0;
    int64_t wtmn_able_cash_amt = 0;  // "wtmn_able_cash_amt"
    int64_t oder_able_cash_amt = 0;  // "oder_able_cash_amt"
    int64_t sbsn_amt = 0;
    int64_t sbsn_mrgn = 0;
    int64_t crdt_loan_sbsn_mrgn = 0;
    int64_t crdt_cltr_sbsn_amt = 0;
    int64_t add_cltr_sbsn_amt = 0;
    int64_t stlm_sbsn_sbtr_amt = 0;
    int64_t wtmn_able_sbsn_amt = 0;
    int64_t oder_able_sbsn_amt = 0;
    int64_t crdt_ln_amt = 0;  // "crdt_ln_amt"
    int64_t crdt_stln_amt = 0;
    int64_t dbcr_cltr_amt = 0;
    int64_t dpsg_cltr_loan_amt = 0;
    int64_t slng_cltr_loan_amt = 0;
    int64_t cash_ramt = 0;
    int64_t rcvb_crdt_ints = 0;
    int64_t etc_ramt = 0;
    int64_t nnpy_crdt_amt = 0;
    int64_t crdt_stup_grmn = 0;
    int64_t stln_vltn_amt = 0;
    int64_t cltr_insf_amt = 0;
    std::string stck_cstm_mrgn_grcd;
    std::string stck_cstm_mrgn_grd_name;
    std::string crdt_agrm_yn_name;
    std::string cncd_base_cltr_rate;
    std::string cncd_base_cltr_insf_amt;
};

// Realized profit and loss of a period (the fields without a name are left out).
struct TSACZ118Q1Summary {
    static constexpr size_t Size = 163;
    static std::span<const TFieldDef<TSACZ118Q1Summary>> Fields();

    double shcn_cncd_amt = 0;   // "shcn_cncd_amt" (truncated to an integer)
    double slng_cncd_amt = 0;   // "slng_cncd_amt" (truncated)
    double rlzt_prls_tamt = 0;  // "rlzt_prls_tamt" (truncated)
    double unrl_prls_tamt = 0;  // "unrl_prls_tamt" (truncated)
    double slby_earn = 0;       // "slby_earn" (truncated)
    double slby_bnrt = 0;       // "slby_bnrt" (as a number)
    double xpen_tamt = 0;       // "xpen_tamt" (truncated)
};

// Order reply of "SACA001U1".
struct TMyTRSACA001U1OutRec1 {
    static constexpr size_t Size = 146;
    static std::span<const TFieldDef<TMyTRSACA001U1OutRec1>> Fields();

    std::string oder_no;  // order number
    std::string chnl_oder_no;
    std::string msg_dtcd;
    std::string msg1;
    std::string msg2;
    std::string msg3;
};

// Order reply of "SACA002U1": as "SACA001U1" with a narrower order number.
struct TMyTRSACA002U1OutRec1 {
    static constexpr size_t Size = 136;
    static std::span<const TFieldDef<TMyTRSACA002U1OutRec1>> Fields();

    std::string oder_no;  // order number
    std::string chnl_oder_no;
    std::string msg_dtcd;
    std::string msg1;
    std::string msg2;
    std::string msg3;
};

// The account password check ("SAAA000Q7"): a verified flag and an error count, no record type.
struct TSAAA000Q7Reply {
    bool IsPwdVerified = false;  // "Y" in any case
    std::string ErrorText;
    int32_t ErrorCount = 0;  // 0 when not a number
};
TSAAA000Q7Reply ReadSAAA000Q7(std::string_view AData);

// The holdings reply ("SACA609Q1"): the head, its rows and the continuation key after the last row.
struct TSACA609Q1Reply {
    TMyTRSACA609Q1OutRec1 OutRec1;
    std::vector<TMyTRSACA609Q1OutRec2> OutRec2s;
    TMyTRSACA609Q1OutRec3 OutRec3;
};
// Nothing when the row count is not a number. Only rows that begin inside the data are read: a count
// larger than what came gives the rows that came, not rows made of nothing.
std::optional<TSACA609Q1Reply> ReadSACA609Q1(std::string_view AData);

// The orders-of-the-day reply ("SACA073Q2"), once read: the rows and the tail.
struct TMyTRSACA073Q2OutRecInfo {
    std::vector<TMyTRSACA073Q2OutRec1> OutRec1s;
    TMyTRSACA073Q2OutRec2 OutRec2;
};
// Nothing when the row count (bytes 0 to 4) is not a number; rows as for the holdings.
std::optional<TMyTRSACA073Q2OutRecInfo> ReadSACA073Q2(std::string_view AData);

// The order number of an order reply: read from the record of ATrCode ("SACA001U1" or "SACA002U1");
// -1 when empty, not digits, not above zero, beyond 32 bits, or of another TR.
int32_t ReadOrderReplyNo(std::string_view ATrCode, std::string_view AData);

// The order TRs "TSTW00001" to "TSTW00004": one field each, the order number.
struct TMyTR_TSTW_OutRec1 {
    static constexpr size_t Size = 10;
    static std::span<const TFieldDef<TMyTR_TSTW_OutRec1>> Fields();

    std::string OrdNo;
};
using TMyTR_TSTW00001_OutRec1 = TMyTR_TSTW_OutRec1;
using TMyTR_TSTW00002_OutRec1 = TMyTR_TSTW_OutRec1;
using TMyTR_TSTW00003_OutRec1 = TMyTR_TSTW_OutRec1;
using TMyTR_TSTW00004_OutRec1 = TMyTR_TSTW_OutRec1;

// --- Realtime records ---

// The control's realtime types of these records.
inline constexpr int kRealTypeS00 = 20;
inline constexpr int kRealTypeS01 = 21;
inline constexpr int kRealTypeS23 = 41;
inline constexpr int kRealTypeS24 = 42;
inline constexpr int kRealTypeS28 = 43;
inline constexpr int kRealTypeS40 = 160;
inline constexpr int kRealTypeS42 = 162;
inline constexpr int kRealTypeS43 = 163;

// S00, one tick. A field named ..clr is the sign marker of the field after it.
struct TMyKXS3 {
    static constexpr size_t Size = 242;
    static std::span<const TFieldDef<TMyKXS3>> Fields();

    std::string kshcode;
    std::string timegb;       // TimeGb
    std::string janggb;       // JangGB
    std::string priceclr;     // sign of Price
    int64_t price = 0;        // Price
    std::string chetime;      // CheTime
    std::string sign;         // Sign
    std::string changeclr;    // sign of Change
    int64_t change = 0;       // Change
    std::string drateclr;     // sign of Drate
    double drate = 0;         // Drate
    std::string offerho1clr;  // sign of OfferHo1
    int64_t offerho1 = 0;     // OfferHo1
    std::string bidho1clr;    // sign of BidHo1
    int64_t bidho1 = 0;       // BidHo1
    std::string openclr;      // sign of Open
    int64_t open = 0;         // Open
    std::string highclr;      // sign of High
    int64_t high = 0;         // High
    std::string lowclr;       // sign of Low
    int64_t low = 0;          // Low
    std::string cvolumeclr;   // sign of CVolume
    int64_t cvolume = 0;      // CVolume
    int64_t volume = 0;       // Volume
    int64_t value = 0;        // Value
    std::string w_avrgclr;    // sign of WAvrg
    double w_avrg = 0;        // WAvrg
    std::string cgubun;       // CGubun
    std::string lp_holdqtyclr;
    int64_t lp_holdqty = 0;
    std::string lp_holdrateclr;
    double lp_holdrate = 0;
    std::string cpowerclr;    // sign of CPower
    double cpower = 0;        // CPower
    int64_t offerrem1 = 0;    // OfferVol1
    int64_t bidrem1 = 0;      // BidVol1
    std::string voldrateclr;  // sign of VolDrate
    double voldrate = 0;      // VolDrate
    std::string bidpowerclr;  // sign of BidPower
    double bidpower = 0;      // BidPower
};

// One price level of the order book.
struct TMyHogaInfo {
    static constexpr size_t Size = 96;
    static std::span<const TFieldDef<TMyHogaInfo>> Fields();

    std::string offerhoclr;
    int64_t offerho = 0;   // sell line i: price
    int64_t offerrem = 0;  // sell line i: volume
    std::string preofferchaclr;
    int64_t preoffercha = 0;  // sell line i: volume change
    int64_t lp_offerrem = 0;
    std::string bidhoclr;
    int64_t bidho = 0;   // buy line i: price
    int64_t bidrem = 0;  // buy line i: volume
    std::string prebidchaclr;
    int64_t prebidcha = 0;  // buy line i: volume change
    int64_t lp_bidrem = 0;
};

// S01, the order book: ten price levels, level 0 first, and the totals.
struct TMyKXH1 {
    static constexpr size_t Size = 1090;
    static std::span<const TFieldDef<TMyKXH1>> Fields();

    std::string kshcode;
    std::string time;  // time of the book (HHMMSS)
    std::string timegb;
    int64_t totofferrem = 0;  // TotalVolSell
    int64_t totbidrem = 0;    // TotalVolBuy
    std::string totpreofferchaclr;
    int64_t totpreoffercha = 0;  // TotalVolChangeSell
    std::string totprebidchaclr;
    int64_t totprebidcha = 0;  // TotalVolChangeBuy
    int64_t tmofferrem = 0;    // OvertimeTotalVolSell
    int64_t tmbidrem = 0;      // OvertimeTotalVolBuy
    std::string pretmofferchaclr;
    int64_t pretmoffercha = 0;
    std::string pretmbidchaclr;
    int64_t pretmbidcha = 0;
    int64_t volume = 0;
    std::string memegb;

    std::array<TMyHogaInfo, 10> hogainfo;  // at byte 16, 96 bytes each
    void ReadParts(std::string_view AData, size_t APos);
    void PartsToJson(TJson& AJO) const;
};

// Realtime type 41.
struct TMytag_auto_S23 {
    static constexpr size_t Size = 56;
    static std::span<const TFieldDef<TMytag_auto_S23>> Fields();

    std::string s_shrn_iscd;
    std::string s_sltr_bsop_hour;
    std::string s_vi_rvok_hour;
    std::string s_vi_aply_cls_code;
    std::string s_vi_kind_code;
    int64_t s_vi_appl_stnd_sdpr = 0;
    int64_t s_vi_appl_prpr = 0;
    double s_vi_appl_dprt = 0;
};

// Realtime type 42.
struct TMytag_auto_S24 {
    static constexpr size_t Size = 571;
    static std::span<const TFieldDef<TMytag_auto_S24>> Fields();

    std::string s_hts_kor_isnm;
    std::string s_shrn_iscd;
    std::string s_bsop_hour;
    std::string s_context;
    std::string s_popup;
    std::string s_sound;
    std::string s_soundfile;
};

// Realtime type 43.
struct TMytag_auto_S28 {
    static constexpr size_t Size = 45;
    static std::span<const TFieldDef<TMytag_auto_S28>> Fields();

    std::string s_shrn_iscd;
    std::string s_bsop_date;
    std::string s_bsop_hour;
    std::string s_mrkt_cls_code;
    int64_t s_vi_mxpr = 0;
    int64_t s_vi_llam = 0;
};

// S40, an order accepted (new, modify or cancel). Bytes 22 and 23 are not read.
struct TMyNoneExecuted {
    static constexpr size_t Size = 303;
    static std::span<const TFieldDef<TMyNoneExecuted>> Fields();

    std::string MSG_SRNO;
    std::string TR_CODE;       // kind of notice
    std::string BORD_ID_CODE;  // "bid"
    std::string MBCM_NO;
    std::string KRX_OPUN_NO;
    std::string ODER_ID;         // "on"
    std::string OROR_ID;         // "oon"
    std::string itms_code;       // "#" (short code)
    std::string SLNG_BYNG_DTCD;  // "ot" / "oot" side
    std::string crct_cncl_dtcd;  // "ot" / "oot" kind
    std::string acno;            // "an"
    std::string ASPR_QNTY;       // "oq"
    std::string ASPR_PRC;        // "op"
    std::string aspr_ptcd;       // "atc"
    std::string ASPR_CNDT_CODE;  // "ocd"
    std::string MRMK_ASPR_DSTN_NO;
    std::string TRSC_DCSH_ID;
    std::string TRSC_SLBY_MTCD;
    std::string SLNG_PTRN_CODE;
    std::string crdt_dtcd;  // "cd"
    std::string ENTS_ONSL_DTCD;
    std::string TRSR_NO;
    std::string PRGM_SLBY_DTCD;
    std::string SBSN_STCR_ACNO;
    std::string ACCT_DTCD;
    std::string ACCT_MRGN_PTRN_CODE;
    std::string NTCD;
    std::string INVR_DTCD;
    std::string FRGN_INVR_DTCD;
    std::string ODER_MD_DTCD;
    std::string ODER_IDNT_INFR;
    std::string STND_MCAD;
    std::string ASPR_DATE;
    std::string MBCM_ODER_TIME;  // "st"
    std::string FEP_ENTS_ONSL_DTCD;
    std::string MTS_ODER_DTCD;
    std::string LOGIN_ID;
    std::string EMS_NO;
    std::string MTS_SRNO;
    std::string ftrs_sbsn_dtcd;
    std::string FILLER1;
    std::string PRGM_ASPR_DCLR_DTCD;
    std::string FILLER2;
};

// S42, an order executed.
struct TMyEXECUTED {
    static constexpr size_t Size = 282;
    static std::span<const TFieldDef<TMyEXECUTED>> Fields();

    std::string MSG_SRNO;
    std::string TR_CODE;
    std::string ME_GRP_NO;
    std::string BORD_ID_CODE;
    std::string MBCM_NO;
    std::string KRX_OPUN_CODE;
    std::string ODER_ID;  // "on"
    std::string OROR_ID;
    std::string itms_code;  // "#"
    std::string cncd_no;
    std::string CNCD_PRC;   // "op"
    std::string cncd_qnty;  // "oc"
    std::string CNCD_PTCD;
    std::string CNCD_DATE;
    std::string CNCD_TIME;
    std::string NRNT_CNCD_PRC;
    std::string DTMN_CNCD_PRC;
    std::string SLNG_BYNG_DTCD;  // order type name
    std::string acno;
    std::string MRMK_ASPR_DSTN_NO;
    std::string TRSR_NO;
    std::string SBSN_STCR_ACNO;
    std::string FEP_ENTS_ONSL_DTCD;
    std::string MTS_ODER_DTCD;
    std::string LOGIN_ID;
    std::string CNCD_PRCS_NO;
    std::string MTS_SRNO;
    std::string ftrs_sbsn_dtcd;
    std::string FILLER1;
    std::string FILLER2;
};

// S43, an order confirmed, rejected or changed by the exchange.
struct TMyHogaProc {
    static constexpr size_t Size = 327;
    static std::span<const TFieldDef<TMyHogaProc>> Fields();

    std::string MSG_SRNO;
    std::string TR_CODE;  // kind of notice
    std::string ME_GRP_NO;
    std::string BORD_ID_CODE;
    std::string MBCM_NO;
    std::string KRX_OPUN_NO;
    std::string ODER_ID;    // "on"
    std::string OROR_ID;    // "oon"
    std::string itms_code;  // "#"
    std::string SLNG_BYNG_DTCD;
    std::string crct_cncl_dtcd;  // event id 16 / 18
    std::string acno;
    std::string ASPR_QNTY;  // "oc"
    std::string ASPR_PRC;   // "op"
    std::string aspr_ptcd;
    std::string ASPR_CNDT_CODE;
    std::string MRMK_ASPR_DSTN_NO;
    std::string TRSC_DCSH_ID;
    std::string TRSC_SLBY_MTCD;
    std::string SLNG_PTRN_CODE;
    std::string crdt_dtcd;
    std::string ENTS_ONSL_DTCD;
    std::string TRSR_NO;
    std::string PRGM_ASPR_DTCD;
    std::string SBSN_STCR_ACNO;
    std::string ACCT_DTCD;
    std::string ACCT_MRGN_PTRN_CODE;
    std::string NTCD;
    std::string INVR_DTCD;
    std::string FRGN_INVR_DTCD;
    std::string ODER_MD_DTCD;
    std::string ODER_IDNT_INFR;
    std::string STND_MCAD;
    std::string ASPR_DATE;
    std::string MBCM_ODER_TIME;
    std::string FEP_ENTS_ONSL_DTCD;
    std::string MTS_ODER_DTCD;
    std::string LOGIN_ID;
    std::string CNCD_PRCS_NO;
    std::string MTS_SRNO;
    std::string ftrs_sbsn_dtcd;
    std::string FILLER1;
    std::string ME_RECP_TIME;
    std::string PRCT_CRCT_CNCL_ASPR_QNTY;
    std::string ATMT_CNCL_TRTM_DTCD;
    std::string ASPR_RJCT_RSCD;
    std::string PRGM_ASPR_DCLR_DTCD;
    std::string FILLER2;
};

}  // namespace varnok::kyobo
