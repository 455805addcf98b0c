#pragma once
// Helpers of the data-set tests: short texts for the store messages.

#include <string>
#include <vector>

#include "datastore/DataSetKit.h"
#include "kit/Kit.h"

namespace varnok::datasettest {

using Strings = std::vector<std::string>;

inline const char* ChangeText(TItemChangeType AType) {
    return AType == icAdd ? "add" : AType == icUpdate ? "upd" : "del";
}

// The data-id messages of the announcing store as "begin#id", "add#id:key:[...]", "loaded#id", "end#id".
struct DataIdMessages {
    testkit::MessageRecorder Rec;
    DataIdMessages() {
        Rec.Watch<TMsgCustomItemsBeginUpdate>(
               [](const auto& m) { return "begin#" + std::to_string(m.Value()); })
            .Watch<TMsgCustomItemsLoaded>([](const auto& m) { return "loaded#" + std::to_string(m.Value()); })
            .Watch<TMsgCustomItemsEndUpdate>([](const auto& m) { return "end#" + std::to_string(m.Value()); })
            .Watch<TMsgCustomItemChange>([](const TMsgCustomItemChange& m) {
                return std::string(ChangeText(m.ChangeType)) + "#" + std::to_string(m.DataId) + ":" +
                       m.ItemId + ":" + JsonToText(m.ItemJA());
            });
    }
    Strings Take() {
        Strings t = Rec.Texts();
        Rec.Clear();
        return t;
    }
};

// The own messages of a set keyed by stock code as "begin", "add:CODE", "del:CODE", "loaded", "end".
// A change message also checks that its element is given and carries the code.
template <class TMsgChange, class TMsgLoaded, class TMsgBegin, class TMsgEnd>
struct OwnMessages {
    testkit::MessageRecorder Rec;
    OwnMessages() {
        Rec.Watch<TMsgBegin>([](const TMsgBegin&) { return std::string("begin"); });
        Rec.Watch<TMsgLoaded>([](const TMsgLoaded&) { return std::string("loaded"); });
        Rec.Watch<TMsgEnd>([](const TMsgEnd&) { return std::string("end"); });
        Rec.Watch<TMsgChange>([](const TMsgChange& m) {
            std::string text = std::string(ChangeText(m.ChangeType)) + ":" + m.StockCode;
            if (!m.Item || m.Item->Data().FStockCode != m.StockCode) text += "(element missing)";
            return text;
        });
    }
    Strings Take() {
        Strings t = Rec.Texts();
        Rec.Clear();
        return t;
    }
};

}  // namespace varnok::datasettest
