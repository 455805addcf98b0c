#pragma once
// The picture viewer: one message picture, full size, in the viewer page of the content server.

#include <QWidget>
#include <memory>
#include <string>

#include "webview/PageHost.h"

namespace varnok {

class TMsgImageViewerForm final : public QWidget {
  public:
    explicit TMsgImageViewerForm(QWidget* AParent = nullptr);
    ~TMsgImageViewerForm() override;

    // Keeps the picture's address and the chat window's title, navigates to the viewer page and shows
    // the window (or brings it to the front); the page gets the picture once it has loaded.
    void ShowForm(const std::string& AImageURL, const std::string& AFormTitle);

    IPageHost* PageHost() const { return FHost.get(); }
    const std::string& ImageURL() const { return FImageURL; }
    const std::string& ViewerURL() const { return FViewerURL; }

  protected:
    void closeEvent(QCloseEvent* AEvent) override;

  private:
    std::unique_ptr<IPageHost> FHost;
    std::string FImageURL;
    std::string FFormTitle;
    std::string FViewerURL;
};

// The viewer page's address: "/Varnok/msg/viewer.html?v=<YYYYMMDDHHNN>" of the content server.
std::string ImageViewerUrl();

}  // namespace varnok
