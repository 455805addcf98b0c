#pragma once
// Window bounds, control sizes and a grid's sort state, kept in a JSON object (as a rule the settings'
// "Forms" section). Bounds are the text "left,top,right,bottom" of the window's client area (without the
// window manager's frame) under the window's name; a control's
// height goes under its key, its width under key + "_width", a grid's sort column and direction under
// key + "_SC" and key + "_SD". The caller saves the settings file.
//
// A window whose place is loaded or set here opens inside the free area of its monitor: a saved place
// partly beyond an edge is brought inside, and so is the place the window manager gives a window. A
// window that has no saved place opens, the first time it shows, in the middle of the free area of the
// screen the program is used on that the main bar leaves (above, below or beside it), made smaller where
// it would not fit, and down and right of a window that opened there before; the main bar itself opens
// at the top of that area. Later opens take the place saved.

#include <QRect>
#include <QWidget>
#include <string>

#include "foundation/JsonRW.h"

namespace varnok {

class TVirtualStringTree;

class TFormSizePos {
  public:
    static std::string GetFormSizePosText(const QWidget* AForm);
    static bool SaveFormSizePos(const QWidget* AForm, const std::string& AFormName, TJson* AFormSizePosJO);
    // True when bounds were applied, or when none are stored and the window may stay where it is.
    static bool LoadFormSizePos(QWidget* AForm, const std::string& AFormName, const TJson* AJO, bool APosOnly,
                                bool AIsFormShowing);
    // Applies a bounds text that lies on the desktop and is larger than 50 x 50; otherwise centres.
    static bool SetFormSizePos(QWidget* AForm, const std::string& AFormText, bool APosOnly);
    static void SetFormCenter(QWidget* AForm);
    // For a window the window manager places: its frame is brought inside the monitor's free area as it
    // opens, wherever the manager puts it.
    static void KeepInsideTheScreen(QWidget* AForm);
    // For a window whose place is not kept (a small dialog of its own): its first show places it as one
    // without a saved place, clear of the main bar.
    static void PlaceAtFirstShow(QWidget* AForm);

    static void SaveControlHeight(const QWidget* AForm, const QWidget* AWinControl, TJson* AJO,
                                  const std::string& ANewName = "");
    static void LoadControlHeight(const QWidget* AForm, QWidget* AWinControl, const TJson* AJO,
                                  const std::string& ANewName = "");
    static void SaveControlWidth(const QWidget* AForm, const QWidget* AWinControl, TJson* AJO,
                                 const std::string& ANewName = "");
    static void LoadControlWidth(const QWidget* AForm, QWidget* AWinControl, const TJson* AJO,
                                 const std::string& ANewName = "");
    static void SaveVST(const QWidget* AForm, const TVirtualStringTree* AVST, TJson* AJO,
                        const std::string& ANewName = "");
    static void LoadVST(const QWidget* AForm, TVirtualStringTree* AVST, const TJson* AJO,
                        const std::string& ANewName = "");

    // The bounds a text gives, each field defaulting to the one of ADefault (left, top, right, bottom).
    static QRect ParseBounds(const std::string& AText, const QRect& ADefault);
    // All monitors together.
    static QRect DesktopRect();

  private:
    static std::string BaseKey(const QWidget* AForm, const QWidget* AControl, const std::string& ANewName);
};

}  // namespace varnok
