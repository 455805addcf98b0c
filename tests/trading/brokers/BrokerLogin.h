#pragma once
// What a user does before trading on an order screen over a broker's stand-in: log in through
// "증권사 연결" and find the account in the screen's account line.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "kit/BrokerDrivers.h"
#include "trading/BrokerConnectForm.h"
#include "trading/TorvTradingForm.h"

namespace varnok::brokers {

// Logs in to the driver's broker through the broker choice, as the user does.
inline void LogIn(TBroker& ABroker) {
    const TLoginInfo info = ABroker.Login(false);
    TBrokerConnectForm* form = ShowBrokerConnectForm();
    form->BrokerBox()->setCurrentIndex(form->BrokerBox()->findData(static_cast<int>(ABroker.Type())));
    form->ServerBox()->setCurrentIndex(
        form->ServerBox()->findData(static_cast<int>(TOpenApiServerType::stMock)));
    form->UserIdEdit()->setText(QString::fromStdString(info.UserId));
    form->UserPwdEdit()->setText(QString::fromStdString(info.UserPwd));
    form->CertPwdEdit()->setText(QString::fromStdString(info.CertPwd));
    form->ConnectButton()->click();
    ASSERT_TRUE(ABroker.Pump([form] { return !form->IsLoggingIn(); }));
    ASSERT_TRUE(CurrentCore());
    ASSERT_EQ(CurrentCore()->OpenApiType(), ABroker.Type());
    ABroker.Core = CurrentCore();
}

// Whether the screen's account line lists the account as the broker shows it.
inline bool ListsAccount(const TTorvTradingForm& AForm, const std::string& ADisplayed) {
    for (int i = 0; i < AForm.AcctNoCombBox()->count(); ++i)
        if (AForm.AcctNoCombBox()->itemText(i).toStdString() == ADisplayed) return true;
    return false;
}

}  // namespace varnok::brokers
