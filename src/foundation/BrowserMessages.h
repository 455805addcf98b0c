#pragma once
// The two messages between the embedded browser's pages and the program, carried on the "Web2App"
// and "App2Web" channels.

#include <string>
#include <utility>

#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok {

// A message a web page passes to the program.
class TMsgWeb2App : public TMessageBase {
  public:
    TMsgWeb2App(int ACmd, TJson AParamJO) : Cmd(ACmd), ParamJO(std::move(AParamJO)) {}
    int Cmd = 0;
    TJson ParamJO;
};

// A message the program passes to the page.
class TMsgApp2Web : public TMessageBase {
  public:
    TMsgApp2Web(int ACmd, std::string AParamText) : Cmd(ACmd), ParamText(std::move(AParamText)) {}
    int Cmd = 0;
    std::string ParamText;
};

}  // namespace varnok
