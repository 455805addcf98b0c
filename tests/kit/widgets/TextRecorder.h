#pragma once
// What the grid tests read drawn text with: a paint device that keeps each text drawn on it with the
// place it was drawn at (a widget rendered onto it paints as on the screen, at 96 dpi).

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QSize>
#include <QString>
#include <vector>

namespace varnok::testkit {

// The texts drawn, each with its baseline's start in the device.
class TTextRecorder : public QPaintDevice {
  public:
    struct TText {
        QString Text;
        QPointF At;
    };
    explicit TTextRecorder(QSize ASize) : FEngine(this), FSize(ASize) {}
    QPaintEngine* paintEngine() const override { return const_cast<TEngine*>(&FEngine); }
    std::vector<TText> Texts;

  protected:
    int metric(PaintDeviceMetric AMetric) const override {
        switch (AMetric) {
            case PdmWidth:
                return FSize.width();
            case PdmHeight:
                return FSize.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(AMetric);
        }
    }

  private:
    class TEngine : public QPaintEngine {
      public:
        explicit TEngine(TTextRecorder* AOwner) : QPaintEngine(AllFeatures), FOwner(AOwner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& APoint, const QTextItem& AItem) override {
            FOwner->Texts.push_back({AItem.text(), painter()->transform().map(APoint)});
        }
        Type type() const override { return User; }

      private:
        TTextRecorder* FOwner;
    };
    TEngine FEngine;
    QSize FSize;
};

}  // namespace varnok::testkit
