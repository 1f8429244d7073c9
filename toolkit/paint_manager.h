// CPaintManagerUI: one per window. It owns the window's control tree, lays it out, paints
// it, turns the window's input messages into control events (hot tracking, mouse capture
// while a button is held, focus with "setfocus"/"killfocus", Tab order, cursors,
// tooltips), runs control timers, keeps the layout's fonts and default attributes and the
// window's DPI, and sends notifications synchronously to the window (INotifyUI).
//
// Application level (static, paint_manager_app.cpp): the instance and resource set-up,
// the skin archive, the message loop and the end of the toolkit.
//
//     DuiLib::CPaintManagerUI::SetInstance(nullptr);            // creates the QApplication
//     DuiLib::CPaintManagerUI::SetResourcePath(dir);
//     DuiLib::CPaintManagerUI::SetResourceZip(bytes, size, password);
//     DuiLib::CResourceManager::GetInstance()->LoadResource(L"xml\\res.xml");
//     ... create the main window ...
//     DuiLib::CPaintManagerUI::MessageLoop();                   // until PostQuitMessage
//     DuiLib::CPaintManagerUI::Term();
//
// Geometry: layout values are written for 96 DPI; the manager's DPI object scales every
// size, padding, position and font of the layout (scale percent = DPI x 100 / 96,
// rounded). Qt's own high-DPI scaling is switched off when the application is created, so
// this scale is the only one.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QFont>

#include "toolkit/ui_defs.h"

class QApplication;
class QObject;
class QImage;
class QTimer;
class QWidget;

namespace DuiLib {

class CControlUI;
class COptionUI;
class CPaintManagerUI;
class CSkinArchive;

// The window's DPI and the scale derived from it.
class CDPI {
public:
    int GetDPI() const { return m_nDPI; }
    // Scale in percent: DPI x 100 / 96 rounded (96 -> 100, 144 -> 150).
    int GetScale() const { return m_nScale; }
    // Sets the DPI (a value of 0 or less restores 96).
    void SetScale(int dpi);
    int Scale(int value) const;
    RECT Scale(RECT rc) const;
    SIZE Scale(SIZE sz) const;
    POINT Scale(POINT pt) const;
    // Process DPI awareness; the toolkit draws every window at its own DPI already, so
    // this only records the value.
    void SetAwareness(int awareness) { m_nAwareness = awareness; }
    int GetAwareness() const { return m_nAwareness; }

private:
    int m_nDPI = 96;
    int m_nScale = 100;
    int m_nAwareness = 0;
};

// A notification from a control to its window.
struct TNotifyUI {
    std::wstring sType;
    std::wstring sVirtualWnd;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{0, 0};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual void Notify(TNotifyUI& msg) = 0;

protected:
    ~INotifyUI() = default;
};

// Sees every window message before the manager's own handling; sets bHandled to stop it.
class IMessageFilterUI {
public:
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;

protected:
    ~IMessageFilterUI() = default;
};

// A font of the layout's font table, in layout units.
struct TFontInfo {
    std::wstring sFontName;
    int iSize = 12;  // pixels at 96 DPI
    bool bBold = false;
    bool bUnderline = false;
    bool bItalic = false;
};

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // ---- Application level ----

    // Records the module instance (opaque; may be null) and creates the QApplication if
    // none exists yet (with Qt's high-DPI scaling off). Tests and the entry function call
    // this before creating any window.
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    static HINSTANCE GetResourceDll() { return GetInstance(); }
    // Creates the QApplication when there is none; returns it.
    static QApplication* EnsureApplication();
    // The folder of the executable, ending in a separator.
    static std::wstring GetInstancePath();
    static std::wstring GetCurrentPath();
    // Folder of skin files on disk; read when no archive is open. A separator is appended
    // when missing.
    static void SetResourcePath(const std::wstring& path);
    static std::wstring GetResourcePath();
    // 1 files on disk, 2 zip file, 3 zip in memory, 4 zip held as a resource.
    static void SetResourceType(int type);
    static int GetResourceType();
    // Opens the skin archive held in data[0..size) with the password (the bytes must stay
    // valid for the whole run). From then on layouts, language tables and images are read
    // from it. Returns false when the archive cannot be opened (files are then read from
    // the resource path).
    static bool SetResourceZip(const void* data, std::size_t size, const std::string& password);
    static CSkinArchive& GetSkinArchive();
    // Runs the message loop until the quit message (PostQuitMessage) arrives; returns its
    // exit code.
    static int MessageLoop();
    // Ends the toolkit: runs the deletions that windows which have gone left for the event
    // loop (so that messages still queued to them are discarded, their records freed),
    // then closes the archive. Windows must be gone.
    static void Term();
    // Frees a heap record handed over in a message (the menu's click record).
    template <class T>
    static void DeletePtr(T* p) {
        delete p;
    }
    // Shows the toolkit's fatal error box ("加载资源文件失败：" + key) and ends the process
    // with exit code 1. Tests may replace the box (not the exit) with SetErrorBoxHandler.
    [[noreturn]] static void FatalLayoutError(const std::wstring& layoutKey);
    using ErrorBoxHandler = void (*)(const std::wstring& text);
    static void SetErrorBoxHandler(ErrorBoxHandler handler);

    // ---- Window level ----

    // Binds the manager to its window (the handle and the native widget that shows it).
    void Init(HWND hWnd, QWidget* widget, LPCTSTR name = nullptr);
    HWND GetPaintWindow() const { return m_hWndPaint; }
    QWidget* GetWidget() const { return m_pWidget; }
    std::wstring GetName() const { return m_sName; }

    // Client size in pixels; the layout's initial size (layout units) and the window
    // attributes of the layout's root element.
    SIZE GetClientSize() const;
    SIZE GetInitSize() const { return m_szInitWindowSize; }
    void SetInitSize(int cx, int cy);
    RECT GetCaptionRect() const { return m_rcCaption; }
    void SetCaptionRect(RECT rc) { m_rcCaption = rc; }
    RECT GetSizeBox() const { return m_rcSizeBox; }
    void SetSizeBox(RECT rc) { m_rcSizeBox = rc; }
    SIZE GetRoundCorner() const { return m_szRoundCorner; }
    void SetRoundCorner(int cx, int cy) { m_szRoundCorner = SIZE{cx, cy}; }
    SIZE GetMinInfo() const { return m_szMinWindow; }
    void SetMinInfo(int cx, int cy) { m_szMinWindow = SIZE{cx, cy}; }
    SIZE GetMaxInfo() const { return m_szMaxWindow; }
    void SetMaxInfo(int cx, int cy) { m_szMaxWindow = SIZE{cx, cy}; }
    POINT GetMousePos() const { return m_ptLastMousePos; }

    // DPI of this window; SetDPI rescales fonts, images and layout and resizes the window
    // to its initial size at the new scale.
    CDPI* GetDPIObj() { return &m_DPI; }
    const CDPI* GetDPIObj() const { return &m_DPI; }
    void SetDPI(int dpi);

    // Fonts: the layout's table (id -> font); -1 or an unknown id is the default font.
    // GetFont gives the font scaled to this window's DPI.
    void AddFont(int id, const TFontInfo& info, bool isDefault);
    QFont GetFont(int id) const;
    const TFontInfo* GetFontInfo(int id) const;
    DWORD GetDefaultFontColor() const { return m_dwDefaultFontColor; }
    void SetDefaultFontColor(DWORD c) { m_dwDefaultFontColor = c; }
    DWORD GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
    void SetDefaultDisabledColor(DWORD c) { m_dwDefaultDisabledColor = c; }
    DWORD GetDefaultSelectedBkColor() const { return m_dwDefaultSelectedBkColor; }
    void SetDefaultSelectedBkColor(DWORD c) { m_dwDefaultSelectedBkColor = c; }

    // Default attributes per control tag ("Button", ...), applied before an element's own.
    void AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list);
    std::wstring GetDefaultAttributeList(const std::wstring& controlName) const;

    // ---- Control tree ----

    // Makes root the window's tree (the manager owns it from now on) and initialises it.
    bool AttachDialog(CControlUI* root);
    // Attaches a subtree built later (a panel) below parent: manager pointers, names and
    // Init. Safe to call again for the same controls.
    bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
    // Forgets everything that refers to a control about to be deleted (focus, hot and
    // click targets, timers, name table).
    void ReapObjects(CControlUI* control);
    CControlUI* GetRoot() const { return m_pRoot; }
    // Control by name (exact) among those attached; null when none.
    CControlUI* FindControl(const std::wstring& name) const;
    CControlUI* FindControl(LPCTSTR name) const { return FindControl(std::wstring(name ? name : L"")); }
    // Control by name as a T (a control class or one of its bases): null when no control
    // has the name, and null with a trace line when the one that has it is not a T (the
    // layout and the code disagree). Windows bind their controls once with it:
    //     mOkBtn = m_pm.FindControlAs<CButtonUI>(L"ok_btn");
    template <class T>
    T* FindControlAs(const std::wstring& name) const {
        CControlUI* control = FindControl(name);
        if (!control) return nullptr;
        T* typed = dynamic_cast<T*>(control);
        if (!typed) TraceWrongControlType(control, name);
        return typed;
    }
    template <class T>
    T* FindControlAs(LPCTSTR name) const {
        return FindControlAs<T>(std::wstring(name ? name : L""));
    }
    // Topmost visible, mouse-enabled control at a client point.
    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindSubControlByName(CControlUI* parent, const std::wstring& name) const;
    CControlUI* FindSubControlByPoint(CControlUI* parent, POINT pt) const;
    CControlUI* FindSubControlByClass(CControlUI* parent, LPCTSTR className, int index = 0);
    // Called by SetName of an attached control.
    void RenameControl(CControlUI* control, const std::wstring& oldName);

    // ---- Focus, capture, cursor ----

    CControlUI* GetFocus() const { return m_pFocus; }
    // Moves the focus: the old control gets UIEVENT_KILLFOCUS and "killfocus", the new one
    // UIEVENT_SETFOCUS and "setfocus". Null clears the focus.
    void SetFocus(CControlUI* control, bool focusWnd = true);
    // Focus to the next (or previous) visible, enabled control with UIFLAG_TABSTOP, in tree
    // order, wrapping around. False when there is none.
    bool SetNextTabControl(bool forward = true);
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return m_bMouseCapture; }
    // The control under the pointer, and the one holding the pressed button.
    CControlUI* GetHoverControl() const { return m_pEventHover; }
    CControlUI* GetClickControl() const { return m_pEventClick; }
    // Shows a system cursor over the window.
    void SetCursorShape(HCURSOR cursor);
    HCURSOR GetCursorShape() const { return m_hCursor; }

    // ---- Timers (UIEVENT_TIMER to the control, wParam = id) ----

    // Elapse is program time (platform/clock.h), so a test clock speeds timers up.
    bool SetTimer(CControlUI* control, UINT id, UINT elapse);
    bool KillTimer(CControlUI* control, UINT id);
    void KillTimer(CControlUI* control);
    void RemoveAllTimers();

    // ---- Notifications ----

    void AddNotifier(INotifyUI* notifier);
    void RemoveNotifier(INotifyUI* notifier);
    // Delivers msg to every notifier now (or, when async, after the current message has
    // been handled, in order). The sender's manager and time stamp are filled in.
    void SendNotify(TNotifyUI& msg, bool async = false);
    void SendNotify(CControlUI* control, LPCTSTR type, WPARAM wParam = 0, LPARAM lParam = 0, bool async = false);

    // Option groups of this window (see option_ui.h).
    void AddOptionGroup(const std::wstring& group, COptionUI* option);
    void RemoveOptionGroup(const std::wstring& group, COptionUI* option);
    std::vector<COptionUI*> GetOptionGroup(const std::wstring& group) const;

    void AddMessageFilter(IMessageFilterUI* filter);
    void RemoveMessageFilter(IMessageFilterUI* filter);

    // ---- Painting and layout ----

    // Repaint requests (client pixels).
    void Invalidate();
    void Invalidate(const RECT& rc);
    // Asks for a full relayout and repaint.
    void NeedUpdate();
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    // Lays the tree out now if anything asked for it.
    void UpdateLayout();
    // Paints the tree into an image of the client size (for screenshots and tests).
    QImage RenderToImage();

    // ---- The event entry point ----

    // Handles one window message (input, paint, size, timers, focus). Returns true when
    // the message is fully handled; lRes then holds its result. The window calls this
    // for every message its own handlers leave; tests may call it with real input
    // messages (WM_LBUTTONDOWN with MAKELPARAM(x, y), WM_KEYDOWN with a VK_ code, ...).
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

    // Set by the native window around a paint event, so that WM_PAINT paints.
    void SetPainting(bool painting) { m_bInPaintEvent = painting; }
    // Modifier keys (MK_SHIFT, MK_CONTROL) of the input message being handled; set by the
    // native window, given to controls in TEventUI::wKeyState.
    void SetKeyState(WORD state) { m_wKeyState = state; }
    WORD GetKeyState() const { return m_wKeyState; }
    // Forgets the native window (it is being destroyed): no more painting or cursor
    // changes, timers stopped.
    void Detach();
    // Shows the tooltip of the control under a client point at a global position.
    void ShowToolTip(POINT clientPt, int globalX, int globalY);

private:
    static void TraceWrongControlType(const CControlUI* control, const std::wstring& name);
    void DispatchMouse(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void DispatchKey(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0,
                   wchar_t key = 0);
    void PaintTo(HDC hDC, const RECT& rcPaint);
    void FireAsyncNotifies();
    void OnTimer(CControlUI* control, UINT id);
    // Runs a callback of the relay (a control timer, the queued notifications) as part of
    // the window's message handling, so that a window destroyed by it, and this manager
    // with it, goes only after the callback.
    void RunFromRelay(const std::function<void()>& fn);
    void CollectNames(CControlUI* control);

    HWND m_hWndPaint = nullptr;
    QWidget* m_pWidget = nullptr;
    std::wstring m_sName;
    CControlUI* m_pRoot = nullptr;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pEventHover = nullptr;
    CControlUI* m_pEventClick = nullptr;
    CControlUI* m_pEventKey = nullptr;
    bool m_bMouseCapture = false;
    bool m_bMouseTracking = false;
    bool m_bUpdateNeeded = true;
    bool m_bInPaintEvent = false;
    bool m_bFiringAsync = false;
    WORD m_wKeyState = 0;
    std::unique_ptr<QObject> m_pRelay;  // context of timers and queued notifications
    bool* m_pRelayDestroyed = nullptr;  // set while a relay callback runs; the destructor marks it
    std::map<std::wstring, std::vector<COptionUI*>> m_optionGroups;
    POINT m_ptLastMousePos{-1, -1};
    HCURSOR m_hCursor = IDC_ARROW;
    SIZE m_szInitWindowSize{0, 0};
    RECT m_rcCaption{0, 0, 0, 0};
    RECT m_rcSizeBox{0, 0, 0, 0};
    SIZE m_szRoundCorner{0, 0};
    SIZE m_szMinWindow{0, 0};
    SIZE m_szMaxWindow{0, 0};
    CDPI m_DPI;
    DWORD m_dwDefaultFontColor = 0xFF000000;
    DWORD m_dwDefaultDisabledColor = 0xFFA7A6AA;
    DWORD m_dwDefaultSelectedBkColor = 0xFFBAE4FF;
    std::map<int, TFontInfo> m_fonts;
    int m_nDefaultFont = -1;
    std::map<std::wstring, std::wstring> m_defaultAttributes;
    std::multimap<std::wstring, CControlUI*> m_names;
    std::vector<INotifyUI*> m_notifiers;
    std::vector<IMessageFilterUI*> m_filters;
    std::vector<TNotifyUI> m_asyncNotify;
    struct TimerInfo {
        CControlUI* control;
        UINT id;
        QTimer* timer;
    };
    std::vector<TimerInfo> m_timers;
};

}  // namespace DuiLib
