#pragma once
// The maker's pages and the customer centre's telephone number, as the login window and the user
// page show them: one place, so that a changed address changes everywhere at once.

#include <string>

namespace varnok {

struct TMakerSite {
    std::string PartnerPageUrl;        // the page the login window's browser panel shows
    std::string VideoChannelUrl;       // "라이브방송"
    std::string SignUpUrl;             // the sign-up page
    std::string PrivacyPolicyUrl;      // "개인정보처리방침"
    std::string NoticeUrl;             // the maker's notice page
    std::string BroadcastScheduleUrl;  // the broadcast schedule
    std::string WithdrawalUrl;         // member withdrawal
    std::string CustomerCentrePhone;   // "고객센터 %s"
};

// The pages live under the content server of the settings ("Servers"."ContentServer"), in its
// folder "site/".
TMakerSite MakerSite();

}  // namespace varnok
