#pragma once
// Helpers of the item list tests: JSON from text, a recorder of one list's change messages and a
// capture of the log lines written under "Exception".

#include <string>
#include <vector>

#include "foundation/CustomItems.h"
#include "foundation/MyDebug.h"
#include "kit/Kit.h"

namespace varnok::listtest {

using testkit::J;

inline const char* TypeText(TItemChangeType AType) {
    return AType == icAdd ? "add" : AType == icUpdate ? "upd" : "del";
}

// The change messages of one data id as "add:<key>", "upd:<key>", "del:<key>", and the refresh
// messages as "begin", "loaded", "end".
class ListMessages {
  public:
    explicit ListMessages(int ADataId) {
        FRec.Watch<TMsgCustomItemChange>([ADataId](const TMsgCustomItemChange& m) {
                return m.DataId == ADataId ? std::string(TypeText(m.ChangeType)) + ":" + m.ItemId
                                           : "other#" + std::to_string(m.DataId);
            })
            .Watch<TMsgCustomItemsBeginUpdate>(
                [](const auto& m) { return "begin#" + std::to_string(m.Value()); })
            .Watch<TMsgCustomItemsLoaded>([](const auto& m) { return "loaded#" + std::to_string(m.Value()); })
            .Watch<TMsgCustomItemsEndUpdate>(
                [](const auto& m) { return "end#" + std::to_string(m.Value()); });
    }
    std::vector<std::string> Take() {
        auto t = FRec.Texts();
        FRec.Clear();
        return t;
    }

  private:
    testkit::MessageRecorder FRec;
};

// The lines logged under the tag "Exception" while it lives.
class ExceptionLog {
  public:
    ExceptionLog() {
        MyDebug().OnLog = [this](const void*, int, const std::string& AMessage, const std::string& ATag) {
            if (ATag == "Exception") Lines.push_back(AMessage);
        };
    }
    ~ExceptionLog() { MyDebug().OnLog = nullptr; }
    ExceptionLog(const ExceptionLog&) = delete;
    ExceptionLog& operator=(const ExceptionLog&) = delete;
    std::vector<std::string> Lines;
};

// Every record of a store as its item array text, in list order.
template <class T>
std::vector<std::string> Rows(const TCustomItems<T>& AStore) {
    std::vector<std::string> rows;
    for (const auto& item : AStore.ToArray()) rows.push_back(JsonToText(AStore.ItemToJA(item->Data())));
    return rows;
}

}  // namespace varnok::listtest
