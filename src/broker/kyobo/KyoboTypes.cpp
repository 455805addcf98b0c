/*
 * Turns fixed-position replies and real-time messages into typed records. Each record type
 * describes itself through Fields(), a table that gives a member's start, width in bytes and way
 * of reading, counted from the record's own start so that the same table serves wherever the
 * record lies. The functions after the tables put whole replies together: they read the declared
 * row count, hold it to the data present, step through the rows by the record's Size and take the
 * closing record right behind the last row. No state is kept between calls.
 */
#include "broker/kyobo/KyoboTypes.h"

#include <limits>

#include "broker/BrokerValues.h"

namespace varnok::kyobo {

// Builds one table entry from a member's name, start, width and kind. The text name and the member
// pointer come from the same token, so renaming a member renames its entry too. The macro takes
// the record type from the alias R, which each method must therefore declare before its table.
#define FIELD(N, O, W, K) FieldOf<R>(#N, O, W, TFieldKind::K, &R::N)

// Summary at the head of the SACA609Q1 reply. ReadSACA609Q1 takes the row count straight from
// bytes 48 to 52 and not through nRecCount, so moving that field here means changing the 48 and 5
// there as well.
std::span<const TFieldDef<TMyTRSACA609Q1OutRec1>> TMyTRSACA609Q1OutRec1::Fields() {
    using R = TMyTRSACA609Q1OutRec1;
    // The returned span only points at the entries, so the table has to be static to outlive the
    // call.
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(acno, 0, 11, fkText),
        FIELD(slby_fee_rt, 11, 19, fkIntegerAsNumber),
        FIELD(thdy_prls_tamt, 30, 18, fkInteger),
        FIELD(nRecCount, 48, 5, fkText),
    };
    return kFields;
}

// One repeated row of the SACA609Q1 reply. The fields lie end to end, each start being the
// previous start plus its width, as in 145 + 18 = 163 for byng_amt, and the last one ends at byte
// 618. A changed width therefore moves every later start and the step from row to row. The kind is
// chosen field by field: crbl_qnty and byng_amt are both 18 bytes, yet one is fkNumber and the
// other fkInteger.
std::span<const TFieldDef<TMyTRSACA609Q1OutRec2>> TMyTRSACA609Q1OutRec2::Fields() {
    using R = TMyTRSACA609Q1OutRec2;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(acno, 0, 11, fkText),
        FIELD(crbl_dtcd, 11, 1, fkText),
        FIELD(crbl_dstn_name, 12, 20, fkText),
        FIELD(itms_code, 32, 12, fkShortCode),
        FIELD(itms_name, 44, 100, fkText),
        FIELD(cmph_sptx_dtcd, 144, 1, fkText),
        FIELD(crbl_qnty, 145, 18, fkNumber),
        FIELD(byng_amt, 163, 18, fkInteger),
        FIELD(cncd_base_crbl_qnty, 181, 18, fkInteger),
        FIELD(cncd_base_byng_amt, 199, 18, fkInteger),
        FIELD(buyn_unpr, 217, 18, fkInteger),
        FIELD(bep_unpr, 235, 18, fkInteger),
        FIELD(tday_slng_cncd_qnty, 253, 18, fkNumber),
        FIELD(tday_slng_cncd_amt, 271, 18, fkNumber),
        FIELD(tday_byng_cncd_qnty, 289, 18, fkNumber),
        FIELD(tday_byng_cncd_amt, 307, 18, fkNumber),
        FIELD(prdy_slng_cncd_qnty, 325, 18, fkNumber),
        FIELD(prdy_slng_cncd_amt, 343, 18, fkNumber),
        FIELD(prdy_byng_cncd_qnty, 361, 18, fkNumber),
        FIELD(prdy_byng_cncd_amt, 379, 18, fkNumber),
        FIELD(wrhs_schl_qnty, 397, 18, fkInteger),
        FIELD(prdy_clpr, 415, 18, fkInteger),
        FIELD(itms_stpr, 433, 18, fkInteger),
        FIELD(vltn_amt, 451, 18, fkInteger),
        FIELD(unrl_prls, 469, 18, fkInteger),
        FIELD(unrl_bnrt, 487, 15, fkNumber),
        FIELD(txch_amt, 502, 18, fkInteger),
        FIELD(slby_fee, 520, 18, fkNumber),
        FIELD(bond_qnty_unit_undr_qnty, 538, 18, fkInteger),
        FIELD(crdt_dtcd, 556, 2, fkText),
        FIELD(ftrs_lnkd_acno, 558, 11, fkText),
        FIELD(byng_date, 569, 8, fkText),
        FIELD(expt_date, 577, 8, fkText),
        FIELD(slng_able_qnty, 585, 15, fkInteger),
        FIELD(thdy_prls_amt, 600, 18, fkInteger),
    };
    return kFields;
}

// Closing record of the SACA609Q1 reply, found behind the last row. Its itms_code is fkText while
// the rows use fkShortCode, so the two need not hold the same text for the same stock.
std::span<const TFieldDef<TMyTRSACA609Q1OutRec3>> TMyTRSACA609Q1OutRec3::Fields() {
    using R = TMyTRSACA609Q1OutRec3;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(crbl_dtcd, 0, 1, fkText),  FIELD(itms_code, 1, 12, fkText),  FIELD(crdt_dtcd, 13, 2, fkText),
        FIELD(byng_date, 15, 8, fkText), FIELD(crbl_srno, 23, 10, fkText),
    };
    return kFields;
}

// One repeated row of the SACA073Q2 reply, ending at byte 544. The kinds matter when records are
// matched: oder_no is fkIntegerText here but plain fkText in the closing record and in the order
// replies, so equal order numbers need not be equal texts.
std::span<const TFieldDef<TMyTRSACA073Q2OutRec1>> TMyTRSACA073Q2OutRec1::Fields() {
    using R = TMyTRSACA073Q2OutRec1;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(oder_date, 0, 8, fkText),
        FIELD(mrkt_dtcd, 8, 1, fkText),
        FIELD(oder_no, 9, 10, fkIntegerText),
        FIELD(oror_no, 19, 10, fkIntegerText),
        FIELD(itms_code, 29, 12, fkShortCode),
        FIELD(intg_itms_krn_abwr_name, 41, 100, fkText),
        FIELD(slby_dtcd, 141, 1, fkText),
        FIELD(aspr_ptcd, 142, 1, fkText),
        FIELD(oder_qnty, 143, 18, fkInteger),
        FIELD(oder_unpr, 161, 18, fkInteger),
        FIELD(cncd_qnty, 179, 18, fkInteger),
        FIELD(cncd_unpr, 197, 18, fkInteger),
        FIELD(cncd_sum_qnty, 215, 18, fkInteger),
        FIELD(ncnt_qnty, 233, 18, fkInteger),
        FIELD(crct_cncl_dtcd, 251, 1, fkIntegerText),
        FIELD(loan_date, 252, 8, fkText),
        FIELD(rgsn_id, 260, 12, fkText),
        FIELD(cnfm_qnty, 272, 18, fkInteger),
        FIELD(chnl_dtcd, 290, 2, fkText),
        FIELD(crdt_trns_dtcd, 292, 2, fkText),
        FIELD(oder_detm, 294, 9, fkText),
        FIELD(oder_trtm_sts_dtcd, 303, 1, fkText),
        FIELD(oder_trtm_sts_dstn_name, 304, 40, fkText),
        FIELD(rjct_ptcd, 344, 4, fkText),
        FIELD(rjct_ptrn_name, 348, 100, fkText),
        FIELD(cncd_detm, 448, 9, fkText),
        FIELD(byng_date, 457, 8, fkText),
        FIELD(sptx_dtcd, 465, 1, fkText),
        FIELD(frml_ovtm_dtcd, 466, 1, fkText),
        FIELD(mncm_indc_no, 467, 12, fkText),
        FIELD(aspr_ptrn_name, 479, 40, fkText),
        FIELD(acno, 519, 11, fkText),
        FIELD(ftrs_sbsn_dtcd, 530, 1, fkText),
        FIELD(ftrs_lnkd_acno, 531, 11, fkText),
        FIELD(oder_syst_dtcd, 542, 2, fkText),
    };
    return kFields;
}

// Closing record of the SACA073Q2 reply. Its offsets start again at 0 because ReadSACA073Q2 passes
// the position just behind the last row as the record's start.
std::span<const TFieldDef<TMyTRSACA073Q2OutRec2>> TMyTRSACA073Q2OutRec2::Fields() {
    using R = TMyTRSACA073Q2OutRec2;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(oder_no, 0, 10, fkText),
        FIELD(acct_mngm_opun_code, 10, 3, fkText),
        FIELD(cncd_no, 13, 11, fkText),
        FIELD(cncd_unpr, 24, 18, fkInteger),
    };
    return kFields;
}

// The nxdy_ and n2dy_ groups have the same shape, a date of 8 bytes and five amounts of 18, so
// each n2dy_ start is its nxdy_ counterpart plus 98: nxdy_dprv at 26, n2dy_dprv at 124. Near the
// end the run of integers stops, and cncd_base_cltr_rate and cncd_base_cltr_insf_amt stay text, so
// a caller that calculates with them has to convert them first.
std::span<const TFieldDef<TMyTRSACA314Q1OutRec1>> TMyTRSACA314Q1OutRec1::Fields() {
    using R = TMyTRSACA314Q1OutRec1;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(nxdy_bzop_date, 0, 8, fkText),
        FIELD(nxdy_dpsg_cash, 8, 18, fkInteger),
        FIELD(nxdy_dprv, 26, 18, fkInteger),
        FIELD(nxdy_byng_amt, 44, 18, fkInteger),
        FIELD(nxdy_slng_amt, 62, 18, fkInteger),
        FIELD(nxdy_stlm_schl_amt, 80, 18, fkInteger),
        FIELD(n2dy_bzop_date, 98, 8, fkText),
        FIELD(n2dy_dpsg_cash, 106, 18, fkInteger),
        FIELD(n2dy_dprv, 124, 18, fkInteger),
        FIELD(n2dy_byng_amt, 142, 18, fkInteger),
        FIELD(n2dy_slng_amt, 160, 18, fkInteger),
        FIELD(n2dy_stlm_schl_amt, 178, 18, fkInteger),
        FIELD(dprv, 196, 18, fkInteger),
        FIELD(fngd_vltn_amt, 214, 18, fkInteger),
        FIELD(cash_mrgn, 232, 18, fkInteger),
        FIELD(crdt_loan_cash_mrgn, 250, 18, fkInteger),
        FIELD(crdt_cltr_cash_amt, 268, 18, fkInteger),
        FIELD(add_cltr_cash_amt, 286, 18, fkInteger),
        FIELD(stlm_slng_amt, 304, 18, fkInteger),
        FIELD(rcvb_scrt_scrm_amt, 322, 18, fkInteger),
        FIELD(chck_mnrc_amt, 340, 18, fkInteger),
        FIELD(etc_chck_mnrc_amt, 358, 18, fkInteger),
        FIELD(rstr_amt, 376, 18, fkInteger),
        FIELD(wtmn_able_cash_amt, 394, 18, fkInteger),
        FIELD(oder_able_cash_amt, 412, 18, fkInteger),
        FIELD(sbsn_amt, 430, 18, fkInteger),
        FIELD(sbsn_mrgn, 448, 18, fkInteger),
        FIELD(crdt_loan_sbsn_mrgn, 466, 18, fkInteger),
        FIELD(crdt_cltr_sbsn_amt, 484, 18, fkInteger),
        FIELD(add_cltr_sbsn_amt, 502, 18, fkInteger),
        FIELD(stlm_sbsn_sbtr_amt, 520, 18, fkInteger),
        FIELD(wtmn_able_sbsn_amt, 538, 18, fkInteger),
        FIELD(oder_able_sbsn_amt, 556, 18, fkInteger),
        FIELD(crdt_ln_amt, 574, 18, fkInteger),
        FIELD(crdt_stln_amt, 592, 18, fkInteger),
        FIELD(dbcr_cltr_amt, 610, 18, fkInteger),
        FIELD(dpsg_cltr_loan_amt, 628, 18, fkInteger),
        FIELD(slng_cltr_loan_amt, 646, 18, fkInteger),
        FIELD(cash_ramt, 664, 18, fkInteger),
        FIELD(rcvb_crdt_ints, 682, 18, fkInteger),
        FIELD(etc_ramt, 700, 18, fkInteger),
        FIELD(nnpy_crdt_amt, 718, 18, fkInteger),
        FIELD(crdt_stup_grmn, 736, 18, fkInteger),
        FIELD(stln_vltn_amt, 754, 18, fkInteger),
        FIELD(cltr_insf_amt, 772, 18, fkInteger),
        FIELD(stck_cstm_mrgn_grcd, 790, 2, fkText),
        FIELD(stck_cstm_mrgn_grd_name, 792, 60, fkText),
        FIELD(crdt_agrm_yn_name, 852, 4, fkText),
        FIELD(cncd_base_cltr_rate, 856, 6, fkText),
        FIELD(cncd_base_cltr_insf_amt, 862, 18, fkText),
    };
    return kFields;
}

// Picks some fields out of a longer record. Bytes 0 to 17 and 36 to 53 have no entry, so the
// starts here cannot be checked by adding up the widths. The amounts are fkNumber like the rate,
// unlike the fkInteger amounts of the other account replies.
std::span<const TFieldDef<TSACZ118Q1Summary>> TSACZ118Q1Summary::Fields() {
    using R = TSACZ118Q1Summary;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(shcn_cncd_amt, 18, 18, fkNumber),  FIELD(slng_cncd_amt, 54, 18, fkNumber),
        FIELD(rlzt_prls_tamt, 72, 18, fkNumber), FIELD(unrl_prls_tamt, 90, 18, fkNumber),
        FIELD(slby_earn, 108, 18, fkNumber),     FIELD(slby_bnrt, 126, 14, fkNumber),
        FIELD(xpen_tamt, 140, 18, fkNumber),
    };
    return kFields;
}

// Reply to the SACA001U1 order call. ReadOrderReplyNo takes only oder_no from it, the first 20
// bytes, and leaves the message texts to callers that read the record themselves.
std::span<const TFieldDef<TMyTRSACA001U1OutRec1>> TMyTRSACA001U1OutRec1::Fields() {
    using R = TMyTRSACA001U1OutRec1;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(oder_no, 0, 20, fkText), FIELD(chnl_oder_no, 20, 20, fkText), FIELD(msg_dtcd, 40, 1, fkText),
        FIELD(msg1, 41, 35, fkText),   FIELD(msg2, 76, 35, fkText),         FIELD(msg3, 111, 35, fkText),
    };
    return kFields;
}

// Same fields as the SACA001U1 record, but oder_no is 10 bytes wide instead of 20, so every later
// start is 10 lower: msg_dtcd is at 30 and not at 40. Reading this reply with the other table
// would draw the first ten bytes of chnl_oder_no into the order number.
std::span<const TFieldDef<TMyTRSACA002U1OutRec1>> TMyTRSACA002U1OutRec1::Fields() {
    using R = TMyTRSACA002U1OutRec1;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(oder_no, 0, 10, fkText), FIELD(chnl_oder_no, 10, 20, fkText), FIELD(msg_dtcd, 30, 1, fkText),
        FIELD(msg1, 31, 35, fkText),   FIELD(msg2, 66, 35, fkText),         FIELD(msg3, 101, 35, fkText),
    };
    return kFields;
}

// Many values have a one-byte field ending in clr directly in front, so priceclr is at 11 and
// price at 12. The pattern has gaps: volume, value, offerrem1 and bidrem1 have no such byte, so a
// start must be taken from the table and not inferred. Prices and volumes are fkInteger; rates,
// powers and the average are fkNumber.
std::span<const TFieldDef<TMyKXS3>> TMyKXS3::Fields() {
    using R = TMyKXS3;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(kshcode, 0, 9, fkText),
        FIELD(timegb, 9, 1, fkText),
        FIELD(janggb, 10, 1, fkText),
        FIELD(priceclr, 11, 1, fkText),
        FIELD(price, 12, 10, fkInteger),
        FIELD(chetime, 22, 6, fkText),
        FIELD(sign, 28, 1, fkText),
        FIELD(changeclr, 29, 1, fkText),
        FIELD(change, 30, 10, fkInteger),
        FIELD(drateclr, 40, 1, fkText),
        FIELD(drate, 41, 10, fkNumber),
        FIELD(offerho1clr, 51, 1, fkText),
        FIELD(offerho1, 52, 10, fkInteger),
        FIELD(bidho1clr, 62, 1, fkText),
        FIELD(bidho1, 63, 10, fkInteger),
        FIELD(openclr, 73, 1, fkText),
        FIELD(open, 74, 10, fkInteger),
        FIELD(highclr, 84, 1, fkText),
        FIELD(high, 85, 10, fkInteger),
        FIELD(lowclr, 95, 1, fkText),
        FIELD(low, 96, 10, fkInteger),
        FIELD(cvolumeclr, 106, 1, fkText),
        FIELD(cvolume, 107, 12, fkInteger),
        FIELD(volume, 119, 12, fkInteger),
        FIELD(value, 131, 18, fkInteger),
        FIELD(w_avrgclr, 149, 1, fkText),
        FIELD(w_avrg, 150, 10, fkNumber),
        FIELD(cgubun, 160, 1, fkText),
        FIELD(lp_holdqtyclr, 161, 1, fkText),
        FIELD(lp_holdqty, 162, 12, fkInteger),
        FIELD(lp_holdrateclr, 174, 1, fkText),
        FIELD(lp_holdrate, 175, 10, fkNumber),
        FIELD(cpowerclr, 185, 1, fkText),
        FIELD(cpower, 186, 10, fkNumber),
        FIELD(offerrem1, 196, 12, fkInteger),
        FIELD(bidrem1, 208, 12, fkInteger),
        FIELD(voldrateclr, 220, 1, fkText),
        FIELD(voldrate, 221, 10, fkNumber),
        FIELD(bidpowerclr, 231, 1, fkText),
        FIELD(bidpower, 232, 10, fkNumber),
    };
    return kFields;
}

// Covers only the head, bytes 0 to 15, and the totals from 976 on. The 960 bytes between them are
// room for ten price levels of 96 bytes, which ReadParts fills because an entry here describes a
// single member. Should the width or number of the levels change, every start from 976 up has to
// move with them.
std::span<const TFieldDef<TMyKXH1>> TMyKXH1::Fields() {
    using R = TMyKXH1;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(kshcode, 0, 9, fkText),
        FIELD(time, 9, 6, fkText),
        FIELD(timegb, 15, 1, fkText),
        FIELD(totofferrem, 976, 12, fkInteger),
        FIELD(totbidrem, 988, 12, fkInteger),
        FIELD(totpreofferchaclr, 1000, 1, fkText),
        FIELD(totpreoffercha, 1001, 12, fkInteger),
        FIELD(totprebidchaclr, 1013, 1, fkText),
        FIELD(totprebidcha, 1014, 12, fkInteger),
        FIELD(tmofferrem, 1026, 12, fkInteger),
        FIELD(tmbidrem, 1038, 12, fkInteger),
        FIELD(pretmofferchaclr, 1050, 1, fkText),
        FIELD(pretmoffercha, 1051, 12, fkInteger),
        FIELD(pretmbidchaclr, 1063, 1, fkText),
        FIELD(pretmbidcha, 1064, 12, fkInteger),
        FIELD(volume, 1076, 12, fkInteger),
        FIELD(memegb, 1088, 2, fkText),
    };
    return kFields;
}

// One price level inside TMyKXH1. The offer half and the bid half are 48 bytes each and built
// alike, so a bid start is its offer counterpart plus 48: offerrem at 11, bidrem at 59. The
// offsets count from the level's own start; ReadParts adds the level's place in the message.
std::span<const TFieldDef<TMyHogaInfo>> TMyHogaInfo::Fields() {
    using R = TMyHogaInfo;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(offerhoclr, 0, 1, fkText),       FIELD(offerho, 1, 10, fkInteger),
        FIELD(offerrem, 11, 12, fkInteger),    FIELD(preofferchaclr, 23, 1, fkText),
        FIELD(preoffercha, 24, 12, fkInteger), FIELD(lp_offerrem, 36, 12, fkInteger),
        FIELD(bidhoclr, 48, 1, fkText),        FIELD(bidho, 49, 10, fkInteger),
        FIELD(bidrem, 59, 12, fkInteger),      FIELD(prebidchaclr, 71, 1, fkText),
        FIELD(prebidcha, 72, 12, fkInteger),   FIELD(lp_bidrem, 84, 12, fkInteger),
    };
    return kFields;
}

// Both prices are fkInteger, but s_vi_appl_dprt is fkNumber and 13 bytes wide, which puts the end
// of the record at byte 56.
std::span<const TFieldDef<TMytag_auto_S23>> TMytag_auto_S23::Fields() {
    using R = TMytag_auto_S23;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(s_shrn_iscd, 0, 9, fkText),         FIELD(s_sltr_bsop_hour, 9, 6, fkText),
        FIELD(s_vi_rvok_hour, 15, 6, fkText),     FIELD(s_vi_aply_cls_code, 21, 1, fkText),
        FIELD(s_vi_kind_code, 22, 1, fkText),     FIELD(s_vi_appl_stnd_sdpr, 23, 10, fkInteger),
        FIELD(s_vi_appl_prpr, 33, 10, fkInteger), FIELD(s_vi_appl_dprt, 43, 13, fkNumber),
    };
    return kFields;
}

// Here s_shrn_iscd comes second, at byte 40, while TMytag_auto_S23 and TMytag_auto_S28 begin with
// it. Taking the first 9 bytes as the code without regard to the message would yield part of
// s_hts_kor_isnm. The width of s_bsop_hour differs too: 8 bytes here, 6 in TMytag_auto_S28.
std::span<const TFieldDef<TMytag_auto_S24>> TMytag_auto_S24::Fields() {
    using R = TMytag_auto_S24;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(s_hts_kor_isnm, 0, 40, fkText), FIELD(s_shrn_iscd, 40, 9, fkText),
        FIELD(s_bsop_hour, 49, 8, fkText),    FIELD(s_context, 57, 256, fkText),
        FIELD(s_popup, 313, 1, fkText),       FIELD(s_sound, 314, 1, fkText),
        FIELD(s_soundfile, 315, 256, fkText),
    };
    return kFields;
}

// A date of 8 bytes stands between the code and s_bsop_hour, so the hour starts at 17, and the two
// prices at the end are fkInteger.
std::span<const TFieldDef<TMytag_auto_S28>> TMytag_auto_S28::Fields() {
    using R = TMytag_auto_S28;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(s_shrn_iscd, 0, 9, fkText),    FIELD(s_bsop_date, 9, 8, fkText),
        FIELD(s_bsop_hour, 17, 6, fkText),   FIELD(s_mrkt_cls_code, 23, 2, fkText),
        FIELD(s_vi_mxpr, 25, 10, fkInteger), FIELD(s_vi_llam, 35, 10, fkInteger),
    };
    return kFields;
}

// Every field is fkText, quantities and prices included, so callers convert ASPR_QNTY and ASPR_PRC
// themselves. Bytes 22 and 23 have no entry; TMyEXECUTED and TMyHogaProc read ME_GRP_NO there.
// Closing that gap by moving later fields down would break the agreement with those two records,
// whose BORD_ID_CODE is at 24 as well.
std::span<const TFieldDef<TMyNoneExecuted>> TMyNoneExecuted::Fields() {
    using R = TMyNoneExecuted;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(MSG_SRNO, 0, 11, fkText),
        FIELD(TR_CODE, 11, 11, fkText),
        FIELD(BORD_ID_CODE, 24, 2, fkText),
        FIELD(MBCM_NO, 26, 5, fkText),
        FIELD(KRX_OPUN_NO, 31, 5, fkText),
        FIELD(ODER_ID, 36, 10, fkText),
        FIELD(OROR_ID, 46, 10, fkText),
        FIELD(itms_code, 56, 12, fkText),
        FIELD(SLNG_BYNG_DTCD, 68, 1, fkText),
        FIELD(crct_cncl_dtcd, 69, 1, fkText),
        FIELD(acno, 70, 12, fkText),
        FIELD(ASPR_QNTY, 82, 10, fkText),
        FIELD(ASPR_PRC, 92, 11, fkText),
        FIELD(aspr_ptcd, 103, 1, fkText),
        FIELD(ASPR_CNDT_CODE, 104, 1, fkText),
        FIELD(MRMK_ASPR_DSTN_NO, 105, 11, fkText),
        FIELD(TRSC_DCSH_ID, 116, 5, fkText),
        FIELD(TRSC_SLBY_MTCD, 121, 1, fkText),
        FIELD(SLNG_PTRN_CODE, 122, 2, fkText),
        FIELD(crdt_dtcd, 124, 2, fkText),
        FIELD(ENTS_ONSL_DTCD, 126, 2, fkText),
        FIELD(TRSR_NO, 128, 5, fkText),
        FIELD(PRGM_SLBY_DTCD, 133, 2, fkText),
        FIELD(SBSN_STCR_ACNO, 135, 12, fkText),
        FIELD(ACCT_DTCD, 147, 2, fkText),
        FIELD(ACCT_MRGN_PTRN_CODE, 149, 2, fkText),
        FIELD(NTCD, 151, 3, fkText),
        FIELD(INVR_DTCD, 154, 4, fkText),
        FIELD(FRGN_INVR_DTCD, 158, 2, fkText),
        FIELD(ODER_MD_DTCD, 160, 1, fkText),
        FIELD(ODER_IDNT_INFR, 161, 12, fkText),
        FIELD(STND_MCAD, 173, 12, fkText),
        FIELD(ASPR_DATE, 185, 8, fkText),
        FIELD(MBCM_ODER_TIME, 193, 9, fkText),
        FIELD(FEP_ENTS_ONSL_DTCD, 202, 1, fkText),
        FIELD(MTS_ODER_DTCD, 203, 1, fkText),
        FIELD(LOGIN_ID, 204, 12, fkText),
        FIELD(EMS_NO, 216, 2, fkText),
        FIELD(MTS_SRNO, 218, 8, fkText),
        FIELD(ftrs_sbsn_dtcd, 226, 1, fkText),
        FIELD(FILLER1, 227, 35, fkText),
        FIELD(PRGM_ASPR_DCLR_DTCD, 262, 1, fkText),
        FIELD(FILLER2, 263, 40, fkText),
    };
    return kFields;
}

// Agrees with TMyNoneExecuted and TMyHogaProc in its starts up to itms_code and parts from them at
// byte 68, where cncd_no begins here and SLNG_BYNG_DTCD there. That field is at 141 in this record
// and acno at 142, against 68 and 70 in the others, so the kind of message must be known before
// either is read. Quantities and prices are text here too.
std::span<const TFieldDef<TMyEXECUTED>> TMyEXECUTED::Fields() {
    using R = TMyEXECUTED;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(MSG_SRNO, 0, 11, fkText),
        FIELD(TR_CODE, 11, 11, fkText),
        FIELD(ME_GRP_NO, 22, 2, fkText),
        FIELD(BORD_ID_CODE, 24, 2, fkText),
        FIELD(MBCM_NO, 26, 5, fkText),
        FIELD(KRX_OPUN_CODE, 31, 5, fkText),
        FIELD(ODER_ID, 36, 10, fkText),
        FIELD(OROR_ID, 46, 10, fkText),
        FIELD(itms_code, 56, 12, fkText),
        FIELD(cncd_no, 68, 11, fkText),
        FIELD(CNCD_PRC, 79, 11, fkText),
        FIELD(cncd_qnty, 90, 10, fkText),
        FIELD(CNCD_PTCD, 100, 2, fkText),
        FIELD(CNCD_DATE, 102, 8, fkText),
        FIELD(CNCD_TIME, 110, 9, fkText),
        FIELD(NRNT_CNCD_PRC, 119, 11, fkText),
        FIELD(DTMN_CNCD_PRC, 130, 11, fkText),
        FIELD(SLNG_BYNG_DTCD, 141, 1, fkText),
        FIELD(acno, 142, 12, fkText),
        FIELD(MRMK_ASPR_DSTN_NO, 154, 11, fkText),
        FIELD(TRSR_NO, 165, 5, fkText),
        FIELD(SBSN_STCR_ACNO, 170, 12, fkText),
        FIELD(FEP_ENTS_ONSL_DTCD, 182, 1, fkText),
        FIELD(MTS_ODER_DTCD, 183, 1, fkText),
        FIELD(LOGIN_ID, 184, 12, fkText),
        FIELD(CNCD_PRCS_NO, 196, 2, fkText),
        FIELD(MTS_SRNO, 198, 8, fkText),
        FIELD(ftrs_sbsn_dtcd, 206, 1, fkText),
        FIELD(FILLER1, 207, 35, fkText),
        FIELD(FILLER2, 242, 40, fkText),
    };
    return kFields;
}

// Has the starts and widths of TMyNoneExecuted up to the end of FILLER1 at byte 261, though some
// names differ: bytes 216 and 217 are CNCD_PRCS_NO here and EMS_NO there. Behind that the records
// part: ME_RECP_TIME begins at 262, which pushes PRGM_ASPR_DCLR_DTCD from 262 to 286.
std::span<const TFieldDef<TMyHogaProc>> TMyHogaProc::Fields() {
    using R = TMyHogaProc;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(MSG_SRNO, 0, 11, fkText),
        FIELD(TR_CODE, 11, 11, fkText),
        FIELD(ME_GRP_NO, 22, 2, fkText),
        FIELD(BORD_ID_CODE, 24, 2, fkText),
        FIELD(MBCM_NO, 26, 5, fkText),
        FIELD(KRX_OPUN_NO, 31, 5, fkText),
        FIELD(ODER_ID, 36, 10, fkText),
        FIELD(OROR_ID, 46, 10, fkText),
        FIELD(itms_code, 56, 12, fkText),
        FIELD(SLNG_BYNG_DTCD, 68, 1, fkText),
        FIELD(crct_cncl_dtcd, 69, 1, fkText),
        FIELD(acno, 70, 12, fkText),
        FIELD(ASPR_QNTY, 82, 10, fkText),
        FIELD(ASPR_PRC, 92, 11, fkText),
        FIELD(aspr_ptcd, 103, 1, fkText),
        FIELD(ASPR_CNDT_CODE, 104, 1, fkText),
        FIELD(MRMK_ASPR_DSTN_NO, 105, 11, fkText),
        FIELD(TRSC_DCSH_ID, 116, 5, fkText),
        FIELD(TRSC_SLBY_MTCD, 121, 1, fkText),
        FIELD(SLNG_PTRN_CODE, 122, 2, fkText),
        FIELD(crdt_dtcd, 124, 2, fkText),
        FIELD(ENTS_ONSL_DTCD, 126, 2, fkText),
        FIELD(TRSR_NO, 128, 5, fkText),
        FIELD(PRGM_ASPR_DTCD, 133, 2, fkText),
        FIELD(SBSN_STCR_ACNO, 135, 12, fkText),
        FIELD(ACCT_DTCD, 147, 2, fkText),
        FIELD(ACCT_MRGN_PTRN_CODE, 149, 2, fkText),
        FIELD(NTCD, 151, 3, fkText),
        FIELD(INVR_DTCD, 154, 4, fkText),
        FIELD(FRGN_INVR_DTCD, 158, 2, fkText),
        FIELD(ODER_MD_DTCD, 160, 1, fkText),
        FIELD(ODER_IDNT_INFR, 161, 12, fkText),
        FIELD(STND_MCAD, 173, 12, fkText),
        FIELD(ASPR_DATE, 185, 8, fkText),
        FIELD(MBCM_ODER_TIME, 193, 9, fkText),
        FIELD(FEP_ENTS_ONSL_DTCD, 202, 1, fkText),
        FIELD(MTS_ODER_DTCD, 203, 1, fkText),
        FIELD(LOGIN_ID, 204, 12, fkText),
        FIELD(CNCD_PRCS_NO, 216, 2, fkText),
        FIELD(MTS_SRNO, 218, 8, fkText),
        FIELD(ftrs_sbsn_dtcd, 226, 1, fkText),
        FIELD(FILLER1, 227, 35, fkText),
        FIELD(ME_RECP_TIME, 262, 9, fkText),
        FIELD(PRCT_CRCT_CNCL_ASPR_QNTY, 271, 10, fkText),
        FIELD(ATMT_CNCL_TRTM_DTCD, 281, 1, fkText),
        FIELD(ASPR_RJCT_RSCD, 282, 4, fkText),
        FIELD(PRGM_ASPR_DCLR_DTCD, 286, 1, fkText),
        FIELD(FILLER2, 287, 40, fkText),

    };
    return kFields;
}

// Names only the first 10 bytes; whatever follows them has no member here.
std::span<const TFieldDef<TMyTR_TSTW_OutRec1>> TMyTR_TSTW_OutRec1::Fields() {
    using R = TMyTR_TSTW_OutRec1;
    static constexpr TFieldDef<R> kFields[] = {
        FIELD(OrdNo, 0, 10, fkText),
    };
    return kFields;
}

#undef FIELD

// Fills the levels that the field table leaves out. APos is the start of the whole message, and
// the 16 skips its head of kshcode, time and timegb. At 96 bytes a level, level 0 begins at 16 and
// level 2 at 16 + 192 = 208.
void TMyKXH1::ReadParts(std::string_view AData, size_t APos) {
    for (size_t i = 0; i < hogainfo.size(); ++i) {
        hogainfo[i] = ReadRecord<TMyHogaInfo>(AData, APos + 16 + i * TMyHogaInfo::Size);
    }
}

// The levels join AJO as one array under "hogainfo" in index order, so the position in the array
// is the only sign of which level an entry is. Other entries of AJO stay as they are.
void TMyKXH1::PartsToJson(TJson& AJO) const {
    TJson levels = TJson::array();
    for (const TMyHogaInfo& level : hogainfo) levels.push_back(RecordToJson(level));
    AJO["hogainfo"] = std::move(levels);
}

TSAAA000Q7Reply ReadSAAA000Q7(std::string_view AData) {
    TSAAA000Q7Reply reply;
    const std::string flag = FieldText(AData, 0, 1);
    // Only Y or y counts as verified; any other text, an empty one included, leaves the password
    // unverified.
    reply.IsPwdVerified = flag == "Y" || flag == "y";
    reply.ErrorText = FieldText(AData, 1, 10);
    const int64_t count = ReadInteger(TrimBytes(FieldBytes(AData, 1, 10)));
    // The number is read in 64 bits but ErrorCount holds 32. One that does not fit leaves
    // ErrorCount at its initial value instead of wrapping round to a false count, while ErrorText
    // still carries what the same ten bytes said.
    if (count >= std::numeric_limits<int32_t>::min() && count <= std::numeric_limits<int32_t>::max()) {
        reply.ErrorCount = static_cast<int32_t>(count);
    }
    return reply;
}

namespace {

// The declared row count, or nothing when it is not a number; never more rows than begin inside the
// data, never fewer than none.
std::optional<size_t> RowCount(std::string_view ACountBytes, std::string_view AData, size_t AFirstRow,
                               size_t ARowSize) {
    int64_t declared = 0;
    // Nothing and zero mean different things to the callers: an unreadable count makes them give
    // up the whole reply, while a count of zero or less gives a reply without rows.
    if (!TryReadInteger(TrimBytes(ACountBytes), declared)) return std::nullopt;
    if (declared <= 0) return size_t(0);
    // Rounds up, so a last row that is cut short still counts. With AFirstRow 5 and rows of 544
    // bytes, 550 bytes of data leave 545 for rows, and (545 + 543) / 544 = 2, so a declared 7
    // becomes 2. The size is tested first because the unsigned subtraction would wrap round on
    // shorter data. The cap also bounds the memory the callers reserve, whatever count the reply
    // declares.
    const size_t present =
        AData.size() > AFirstRow ? (AData.size() - AFirstRow + ARowSize - 1) / ARowSize : 0;
    return std::min(static_cast<size_t>(declared), present);
}

}  // namespace

std::optional<TSACA609Q1Reply> ReadSACA609Q1(std::string_view AData) {
    TSACA609Q1Reply reply;
    reply.OutRec1 = ReadRecord<TMyTRSACA609Q1OutRec1>(AData);
    const auto count =
        RowCount(FieldBytes(AData, 48, 5), AData, TMyTRSACA609Q1OutRec1::Size, TMyTRSACA609Q1OutRec2::Size);
    // The summary already read is dropped here too, so a caller gets either the whole reply or
    // nothing. An account without rows is not this case: it comes back as a reply with an empty
    // OutRec2s.
    if (!count) return std::nullopt;
    // Starts behind the summary and moves one row at a time, so after the loop it is the place of
    // OutRec3; without rows that is directly behind the summary. If RowCount had to lower the
    // declared count, pos ends at or past the end of the data and no bytes are left for OutRec3.
    size_t pos = TMyTRSACA609Q1OutRec1::Size;
    reply.OutRec2s.reserve(*count);
    for (size_t i = 0; i < *count; ++i, pos += TMyTRSACA609Q1OutRec2::Size) {
        reply.OutRec2s.push_back(ReadRecord<TMyTRSACA609Q1OutRec2>(AData, pos));
    }
    reply.OutRec3 = ReadRecord<TMyTRSACA609Q1OutRec3>(AData, pos);
    return reply;
}

std::optional<TMyTRSACA073Q2OutRecInfo> ReadSACA073Q2(std::string_view AData) {
    // This reply opens with a bare count of 5 bytes and no summary record, so one constant is both
    // the width of the count and the start of the first row.
    constexpr size_t kFirstRow = 5;
    const auto count =
        RowCount(FieldBytes(AData, 0, kFirstRow), AData, kFirstRow, TMyTRSACA073Q2OutRec1::Size);
    if (!count) return std::nullopt;
    TMyTRSACA073Q2OutRecInfo info;
    size_t pos = kFirstRow;
    info.OutRec1s.reserve(*count);
    for (size_t i = 0; i < *count; ++i, pos += TMyTRSACA073Q2OutRec1::Size) {
        info.OutRec1s.push_back(ReadRecord<TMyTRSACA073Q2OutRec1>(AData, pos));
    }
    // Uses the position the loop ended on: after two rows of 544 bytes that is 5 + 1088 = 1093.
    info.OutRec2 = ReadRecord<TMyTRSACA073Q2OutRec2>(AData, pos);
    return info;
}

// The transaction code has to pick the layout, since oder_no is 20 bytes wide in one reply and 10
// in the other. An unknown code and a number that cannot be used both give -1, so a caller must
// test for -1 before keeping the result and cannot tell from it which of the two happened.
int32_t ReadOrderReplyNo(std::string_view ATrCode, std::string_view AData) {
    std::string text;
    if (ATrCode == "SACA001U1") {
        text = ReadRecord<TMyTRSACA001U1OutRec1>(AData).oder_no;
    } else if (ATrCode == "SACA002U1") {
        text = ReadRecord<TMyTRSACA002U1OutRec1>(AData).oder_no;
    } else {
        return -1;
    }
    // Digits of a number above zero, or nothing: a truncated reply's "0" is no order.
    return ReadOrderNo(text).value_or(-1);
}

}  // namespace varnok::kyobo
