// The main window's menu tree, toolbar, port states and status panels as tables: the
// window is built from them, the toolbar dispatches and the port states switch by them.
#pragma once

namespace mainwindow
{

// Heights of the designed layout below the menu bar, and its width, in twips.
constexpr int kToolbarBand = 360;
// Editor heights for the layout without and with the error console; the two differ by 6372 - 4692
// = 1680 twips.
constexpr int kEditorFull = 6372;
constexpr int kEditorWithConsole = 4692;
// Measured from the bottom of the toolbar band rather than from the menu bar: 5150 - 360 = 4790
// twips.
constexpr int kErrorsTop = 5150 - kToolbarBand;
constexpr int kErrorsHeight = 1584;
constexpr int kStatusBarHeight = 252;
// The designed width, in twips like the heights above.
constexpr int kWindowWidth = 7392;
// The least height the editor area keeps, a few lines, on the smallest screen or window.
constexpr int kAreaLeast = 1800;

// Bit flags for MenuRow::flags; each is a distinct power of two, so they combine with |, as in
// Radio | Checked, which is 32 + 8 = 40.
enum MenuFlag : unsigned {
    Submenu = 1,
    Separator = 2,
    Checkable = 4,
    Checked = 8,
    Disabled = 16,
    Radio = 32, // one of an exclusive choice: the items of one submenu, exactly one checked
};

// One menu item. A row names its parent by that parent's name, and in kMenuRows each parent row
// comes before the rows that name it.
struct MenuRow {
    const char *parent; // "" for the menu bar
    // The key other rows refer to: ToolRow::menuItem and PortStateRow::menuItem use it. Port
    // commands build the radio names as prefix plus index, so the _N suffixes must stay numbered
    // from 0.
    const char *name;
    // A & marks the access key of the following letter; the separator rows use "-".
    const char *caption;
    // Empty when the item has no shortcut; otherwise the key text, such as "Ctrl+N".
    const char *shortcut;
    // A combination of MenuFlag bits giving the item's kind and its starting checked and enabled
    // state.
    unsigned flags;
};

// Two radio groups take an index: under mnuPortSelect, index 0 is Automatic and indices 1 to 4 are
// COM1 to COM4; under mnuProgramSlot, index 0 carries the caption 1, so slot index 4 shows as 5.
inline const MenuRow kMenuRows[] = {
    {"", "mnuFile", "&File", "", Submenu},
    {"mnuFile", "mnuFileNew", "&New", "Ctrl+N", 0},
    {"mnuFile", "mnuFileOpen", "&Open...", "Ctrl+O", 0},
    {"mnuFile", "mnuFileSave", "&Save", "Ctrl+S", 0},
    {"mnuFile", "mnuFileSaveAs", "Save &As...", "", 0},
    {"mnuFile", "mnuFileHyp", "-", "", Separator},
    {"mnuFile", "mnuFileExit", "&Exit", "", 0},
    {"", "mnuPort", "&Port", "", Submenu},
    {"mnuPort", "mnuPortSelect", "&Select Com Port", "", Submenu},
    {"mnuPortSelect", "mnuPortSelectNums_0", "&Automatic", "", Radio | Checked},
    {"mnuPortSelect", "mnuPortSelectNums_1", "COM&1", "", Radio},
    {"mnuPortSelect", "mnuPortSelectNums_2", "COM&2", "", Radio},
    {"mnuPortSelect", "mnuPortSelectNums_3", "COM&3", "", Radio},
    {"mnuPortSelect", "mnuPortSelectNums_4", "COM&4", "", Radio},
    {"mnuPort", "mnuPortInitialize", "&Initialize", "F2", 0},
    {"mnuPort", "mnuPortTest", "&Test", "F3", Disabled},
    {"mnuPort", "mnuPortClose", "&Close", "F4", Disabled},
    {"mnuPort", "mnuPortHyp", "-", "", Separator},
    {"mnuPort", "mnuPortStart", "Initialize &on Startup", "", Checkable | Checked},
    {"mnuPort", "mnuPortDownloadFirmware", "&Download Firmware...", "F12", Disabled},
    {"", "mnuProgram", "Pro&gram", "", Submenu},
    {"mnuProgram", "mnuProgramDebug", "De&bug", "F5", 0},
    {"mnuProgram", "mnuProgramSlot", "&Slot", "", Submenu},
    {"mnuProgramSlot", "mnuProgramSlotNums_0", "&1", "", Radio | Checked},
    {"mnuProgramSlot", "mnuProgramSlotNums_1", "&2", "", Radio},
    {"mnuProgramSlot", "mnuProgramSlotNums_2", "&3", "", Radio},
    {"mnuProgramSlot", "mnuProgramSlotNums_3", "&4", "", Radio},
    {"mnuProgramSlot", "mnuProgramSlotNums_4", "&5", "", Radio},
    {"mnuProgram", "mnuProgramDownload", "&Download", "F6", Disabled},
    {"mnuProgram", "mnuProgramDownloadRun", "Download and &Run", "Shift+F6", Disabled},
    {"mnuProgram", "mnuProgramSep1", "-", "", Separator},
    {"mnuProgram", "mnuProgramStart", "Star&t Program", "", Disabled},
    {"mnuProgram", "mnuProgramStop", "Sto&p Program", "", Disabled},
    {"", "mnuTasks", "Ta&sks", "", Submenu},
    {"mnuTasks", "mnuTasksManager", "Task &Manager...", "F7", 0},
    {"mnuTasks", "mnuTasksNext", "&Next Task", "F8", Disabled},
    {"", "mnuTools", "&Tools", "", Submenu},
    {"mnuTools", "mnuToolsRef", "&Reference Sheet", "F1", 0},
    {"mnuTools", "mnuToolsDiagnostics", "RCX &Diagnostics", "F9", 0},
    {"mnuTools", "mnuToolsControl", "RCX Direct &Control", "F11", 0},
    {"mnuTools", "mnuToolsMotors", "Change &Motor Settings", "", 0},
    {"mnuTools", "mnuToolsVirtualOn", "Switch On &Virtual RCX", "", Disabled},
    {"", "mnuView", "&View", "", Submenu},
    {"mnuView", "mnuViewError", "&Error Console", "", Checkable},
    {"mnuView", "mnuViewArm", "Virtual &Arm", "", 0},
    {"mnuView", "mnuViewEditorAids", "&Colours, Live Errors and Completion", "",
     Checkable | Checked},
    {"", "mnuHelp", "&Help", "", Submenu},
    {"mnuHelp", "mnuHelpAbout", "&About...", "Shift+F1", 0},
};

// One toolbar button. The tooltip repeats the shortcut of the menu row named by menuItem, so "New
// (Ctrl+N)" must be edited along with the row's "Ctrl+N". Here enabled is the button's starting
// state.
struct ToolRow {
    const char *key; // nullptr: a separator
    const char *tooltip;
    const char *menuItem;
    bool enabled;
};

// In position order, separators included: dispatch compares keys in this order.
inline const ToolRow kToolRows[] = {
    {"New", "New (Ctrl+N)", "mnuFileNew", true},
    {"Open", "Open (Ctrl+O)", "mnuFileOpen", true},
    {"Save", "Save (Ctrl+S)", "mnuFileSave", true},
    {nullptr, nullptr, nullptr, true},
    {"OpenPort", "Open Com Port (F2)", "mnuPortInitialize", true},
    {"TestPort", "Test Com Port (F3)", "mnuPortTest", false},
    {"ClosePort", "Close Com Port (F4)", "mnuPortClose", false},
    {nullptr, nullptr, nullptr, true},
    {"Debug", "Debug Program (F5)", "mnuProgramDebug", true},
    {"Download", "Download Program (F6)", "mnuProgramDownload", false},
    {"DownloadStart", "Download and Run Program (Shift+F6)", "mnuProgramDownloadRun", false},
    {nullptr, nullptr, nullptr, true},
    {"Start", "Start Program", "mnuProgramStart", false},
    {"Stop", "Stop Program", "mnuProgramStop", false},
    {nullptr, nullptr, nullptr, true},
    {"TaskManager", "Task Manager (F7)", "mnuTasksManager", true},
    {"NextTask", "Next Task (F8)", "mnuTasksNext", false},
    {nullptr, nullptr, nullptr, true},
    {"Reference", "Reference Sheet (F1)", "mnuToolsRef", true},
    {"Diagnostics", "RCX Diagnostics (F9)", "mnuToolsDiagnostics", true},
    {"Control", "RCX Direct Control (F11)", "mnuToolsControl", true},
    {nullptr, nullptr, nullptr, true},
    {"About", "About XIMORA2 (Shift+F1)", "mnuHelpAbout", true},
};

// The port states: enabled in SetupNoRCX, SetupNoFirm, SetupRCX.
struct PortStateRow {
    // The kMenuRows name of the item this row switches.
    const char *menuItem;
    const char *key; // nullptr: no toolbar button
    // Indexed by port state: [0] SetupNoRCX, [1] SetupNoFirm, [2] SetupRCX. For example, {false,
    // false, true} turns Download on only when an RCX with firmware answered.
    bool enabled[3];
};

// Each non-null key matches a kToolRows key, so a button and its menu item switch together;
// mnuPortDownloadFirmware has no button.
inline const PortStateRow kPortStateRows[] = {
    {"mnuPortInitialize", "OpenPort", {true, false, false}},
    {"mnuPortTest", "TestPort", {false, true, true}},
    {"mnuPortClose", "ClosePort", {false, true, true}},
    {"mnuPortDownloadFirmware", nullptr, {false, true, true}},
    {"mnuProgramDownload", "Download", {false, false, true}},
    {"mnuProgramDownloadRun", "DownloadStart", {false, false, true}},
    {"mnuProgramStart", "Start", {false, true, true}},
    {"mnuProgramStop", "Stop", {false, true, true}},
    {"mnuToolsDiagnostics", "Diagnostics", {false, true, true}},
    {"mnuToolsControl", "Control", {false, true, true}},
};

// A status bar panel: its starting text and the least width it keeps, in twips.
struct PanelRow {
    const char *text;
    int minimumTwips;
};

// Sized 7 to match the seven Panel values, which index this array by position; adding a panel
// means extending both.
inline const PanelRow kPanelRows[7] = {
    {"Current Task: 0. Main", 2000},
    {"Row 1", 800},
    {"Column 1", 1000},
    {"CAPS", 550},
    {"NUM", 500},
    {"INS", 400},
    {"SCRL", 550},
};

// Positions in kPanelRows, so TaskPanel selects the "Current Task: 0. Main" entry.
enum Panel { TaskPanel = 0, RowPanel, ColumnPanel, CapsPanel, NumPanel, InsPanel, ScrollPanel };

} // namespace mainwindow
