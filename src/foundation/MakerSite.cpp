#include "foundation/MakerSite.h"

#include "foundation/MySettings.h"

namespace varnok {

TMakerSite MakerSite() {
    const std::string base = "http://" + MySettings().ContentServer().Text() + "/site/";
    TMakerSite site;
    site.PartnerPageUrl = base + "partners.html";
    site.VideoChannelUrl = base + "live.html";
    site.SignUpUrl = base + "signup.html";
    site.PrivacyPolicyUrl = base + "privacy.html";
    site.NoticeUrl = base + "notice.html";
    site.BroadcastScheduleUrl = base + "schedule.html";
    site.WithdrawalUrl = base + "withdrawal.html";
    site.CustomerCentrePhone = "1588-0000";
    return site;
}

}  // namespace varnok
