/*
 * Builds the three logo collections as lists of names and resource paths and loads a picture only
 * when it is asked for. GetImage finds the collection by edition, checks the index and picks the
 * normal or the double-size file. Nothing is cached, so each call reads the resource again.
 */
#include "shell/ProdDM.h"

#include <QDir>
#include <initializer_list>

#include "foundation/ProcessContext.h"

// The resources of the shell's static library are registered once, outside any namespace.
static void InitProdResources() {
    // Resources in a static library are not registered by themselves when the linker leaves out
    // their object file; this call makes sure they are.
    Q_INIT_RESOURCE(prod);
}

namespace varnok {

namespace {

TImageCollection Collection(const char* AName, const char* AFilePrefix,
                            std::initializer_list<const char*> ANames) {
    std::vector<TProdImage> images;
    int i = 0;
    // The path comes from the position, not from the name: the third name with prefix "varnok"
    // gets ":/prod/varnok_2.png". Reordering names therefore pairs them with other pictures.
    for (const char* name : ANames)
        images.push_back(
            {QString::fromUtf8(name), QStringLiteral(":/prod/%1_%2.png").arg(AFilePrefix).arg(i++)});
    return TImageCollection(QString::fromUtf8(AName), std::move(images));
}

}  // namespace

TProdDM::TProdDM() {
    // A static local runs its initializer once per process, even if another TProdDM is made later.
    static const bool registered = [] {
        InitProdResources();
        return true;
    }();
    (void)registered;
    // The order of these calls must follow TProdType, whose value is the index: ptVarnok is 2, the
    // third collection.
    FCollections.push_back(Collection(
        "TorvImageCollection", "torv",
        {"PC로그인_우측상단_376x73_토르브", "PC메인바_114x29_토르브", "모바일_로그인_424x52_토르브",
         "001_PC_로그인_우측_상단_376x73", "002_PC_메인_좌측_상단_로고_114x29", "003_모바일_로그인_424x52"}));
    FCollections.push_back(Collection(
        "TeskarImageCollection", "teskar",
        {"테스카PC_로그인_우측_상단_376x73", "테스카_PC메인바_114x29", "테스카모바일_로그인_424x52"}));
    FCollections.push_back(Collection(
        "VarnokImageCollection", "varnok",
        {"바르녹_PC로그인_우측상단_376x73", "바르녹_PC메인바_114x29", "바르녹_모바일로그인_424x52"}));
}

const TImageCollection* TProdDM::GetImageCollection(TProdType AProdAppType) const {
    // A negative value turns into a very large size_t, so the one comparison rejects both ends.
    const auto index = static_cast<size_t>(AProdAppType);
    return index < FCollections.size() ? &FCollections[index] : nullptr;
}

QImage TProdDM::GetImage(TProdType AProdAppType, int AImageIdx, qreal ADevicePixelRatio) const {
    const TImageCollection* collection = GetImageCollection(AProdAppType);
    // Checked here because Item uses at(), which throws for an index outside the collection.
    if (!collection || AImageIdx < 0 || AImageIdx >= collection->Count()) return QImage();
    const QString& path = collection->Item(AImageIdx).ResourcePath;
    if (ADevicePixelRatio > 1) {
        // The picture drawn at twice the size, where there is one ("name@2x.png"): crisp on such screens.
        QString hiRes = path;
        hiRes.insert(path.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        QImage image(hiRes);
        if (!image.isNull()) {
            // The ratio is 2 even on a screen of 1.5, because it describes the file: a picture 228
            // pixels wide is laid out as 114.
            image.setDevicePixelRatio(2);
            return image;
        }
    }
    return QImage(path);
}

TProdDM& ProdDM() {
    return ContextOwned<TProdDM>();
}

}  // namespace varnok
