#pragma once
// The logos of the maker's editions, one image collection per edition, handed out by edition and
// index. The edition in use is ptVarnok: the login window takes image 0, the main bar image 1.

#include <QImage>
#include <QString>
#include <vector>

namespace varnok {

enum class TProdType { ptTorv, ptTeskar, ptVarnok };

struct TProdImage {
    QString Name;          // the picture's name, with its size in pixels
    QString ResourcePath;  // the picture in the program's resources
};

class TImageCollection {
  public:
    TImageCollection(QString AName, std::vector<TProdImage> AImages)
        : FName(std::move(AName)), FImages(std::move(AImages)) {}
    const QString& Name() const { return FName; }
    int Count() const { return static_cast<int>(FImages.size()); }
    const TProdImage& Item(int AIndex) const { return FImages.at(static_cast<size_t>(AIndex)); }

  private:
    QString FName;
    std::vector<TProdImage> FImages;
};

class TProdDM {
  public:
    TProdDM();

    // The edition's collection; null for a value outside the editions.
    const TImageCollection* GetImageCollection(TProdType AProdAppType) const;
    const TImageCollection* GetImageCollection() const { return GetImageCollection(TProdType::ptVarnok); }
    // The picture at that index of the edition's collection; a null image when there is no collection or
    // the index is outside it (the caller keeps its logo then). On a screen of a device pixel ratio above
    // 1 the picture drawn at twice the size, where the collection has one, with its ratio set to 2 (the
    // same size in device-independent pixels).
    QImage GetImage(TProdType AProdAppType, int AImageIdx, qreal ADevicePixelRatio = 1) const;
    QImage GetImage(int AImageIdx, qreal ADevicePixelRatio = 1) const {
        return GetImage(TProdType::ptVarnok, AImageIdx, ADevicePixelRatio);
    }

  private:
    std::vector<TImageCollection> FCollections;  // in the order of TProdType
};

TProdDM& ProdDM();

}  // namespace varnok
