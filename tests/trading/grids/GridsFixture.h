#pragma once
// A scripted broker session made current, and the trading grids' trees and cell reading.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "broker/CurrentCore.h"
#include "broker/OpenApiCore.h"
#include "broker/TradeItems.h"
#include "gridkit/VSTBase.h"
#include "gridkit/VSTPaint.h"
#include "kit/FakeOpenApiCore.h"

namespace varnok::gridtests {

struct GridsFixture : ::testing::Test {
    // The session's one account, the default, whose lists the grids of no order screen show.
    static constexpr const char* kAccount = "1111-01";
    std::shared_ptr<testkit::FakeBroker> Broker = std::make_shared<testkit::FakeBroker>();
    std::shared_ptr<testkit::FakeOpenApiCore> Core;

    void SetUp() override {
        Core = testkit::NewFakeCore(Broker, TOpenApiType::oatVuzizu);
        SetCurrentOpenApiCore(Core);
        testkit::AddAccount(*Core, kAccount);
    }
    void TearDown() override {
        SetCurrentOpenApiCore(nullptr);
        Core.reset();
    }
};

inline std::string Cell(TVSTBase& AGrid, PVirtualNode ANode, int AColumn) {
    std::string text, staticText;
    AGrid.VSTGetCellText(ANode, AColumn, text, staticText);
    return text;
}

inline std::vector<std::string> ColumnTexts(TVSTBase& AGrid, int AColumn) {
    std::vector<std::string> texts;
    for (PVirtualNode n : AGrid.Nodes()) texts.push_back(Cell(AGrid, n, AColumn));
    return texts;
}

// The font colour the grid's text handler sets for a cell.
inline TColor TextColour(TVSTBase& AGrid, PVirtualNode ANode, int AColumn) {
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    TCanvas canvas(&painter);
    canvas.FontColor = clBlack;
    AGrid.VSTPaintText(canvas, ANode, AColumn, TVSTTextType::ttNormal);
    return canvas.FontColor;
}

}  // namespace varnok::gridtests
