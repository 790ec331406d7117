/*
 * Turns a plot definition and a drawing path into AutoLISP text, and reads and writes the
 * plain-text lists of plot sets and drawings. PlotDefinitionProblem comes first, because
 * PlotProgramLines relies on layout numbers being digits. JoinCrLf makes one text of its lines,
 * and PlotLoadMacro or PlotScriptLines then load the program by its path, between the optional
 * before and after files. Nothing here touches the disk or keeps state between calls.
 */
#include "filemanager/window/PlotScript.h"

#include <filesystem>

#include "filemanager/window/WildcardMasks.h"
#include "platform/system/CadLink.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// The entries of a layouts text, split at every "," and ";", empty ones left out.
std::vector<std::string> LayoutEntries(std::string_view layouts) {
    // "1;;2," gives "1" and "2": the piece between the semicolons is empty and dropped. Blanks
    // stay in an entry, so "1, 2" gives "1" and " 2", and number entries are trimmed by the
    // callers.
    std::vector<std::string> entries;
    while (!layouts.empty()) {
        const size_t end = layouts.find_first_of(",;");
        std::string_view entry = layouts.substr(0, end);
        if (!entry.empty()) entries.emplace_back(entry);
        layouts.remove_prefix(end == std::string_view::npos ? layouts.size() : end + 1);
    }
    return entries;
}

// Signs, points, blanks and an empty text fail, so an accepted entry can stand unquoted in the
// program.
bool IsWholeNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The plot-file folder ending in "/", or nothing for AutoCAD's current folder.
std::string FolderPrefix(const std::string& plotFolder) {
    // A blank folder stays empty, so the result is a bare file name and not a path at the root
    // "/".
    std::string folder = Trimmed(plotFolder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string LoadLine(const std::string& file) {
    return "(load " + platform::MacroString(file) + ")";
}

}  // namespace

std::string PlotDefinitionProblem(const tplotlayout& definition, const std::string& drawing,
                                  const std::string& plotFolder) {
    // "1, 2" passes because entries are trimmed; "1, ,2" fails because its middle entry is a
    // blank, which trims to nothing.
    if (definition.LayoutMode == lmLayoutNumbers)
        for (const std::string& entry : LayoutEntries(definition.Layouts))
            if (!IsWholeNumber(Trimmed(entry)))
                return "Layout number(s) must be whole numbers divided by \";\" or \",\": " +
                       definition.Layouts;
    for (const std::string* text :
         {&drawing, &plotFolder, &definition.Pc3, &definition.PageSetup, &definition.Container,
          &definition.Layouts, &definition.Before, &definition.After})
        if (HasLineBreak(*text)) return "A name holds a line break: " + *text;
    return {};
}

std::vector<std::string> PlotProgramLines(const tplotlayout& d, const std::string& drawing,
                                          bool toFile, const std::string& plotFolder) {
    // Several plots need a file name for each layout. The test looks for a separator, so "1;2"
    // counts as several and "1" does not.
    const bool several =
        d.LayoutMode == lmAllLayouts ||
        (d.LayoutMode != lmModelSpace && d.Layouts.find_first_of(",;") != std::string::npos);
    std::vector<std::string> lines;
    if (d.LayoutMode != lmAllLayouts) {
        // GL finds a layout's name by its tab number, walking the layouts and comparing tab
        // orders. It is called as "gl" below, which works because AutoLISP symbols ignore case.
        lines.push_back("(defun GL (N / i nm) (VL-LOAD-COM)");
        lines.push_back(
            "(vlax-for layout  (vla-get-layouts (vla-get-ActiveDocument (vlax-get-acad-object)))");
        lines.push_back("(setq nm (vla-get-name layout) )  (setq i (vla-get-taborder layout))");
        lines.push_back("(if (= i n) (setq out nm))  )  (setq out out) )");
    }
    // Both forms of addpg leave the page setup's name in the global _res, which plt gives to
    // -plot. With a container, the setup is first imported from that drawing.
    if (!Trimmed(d.Container).empty()) {
        lines.push_back("(defun addpg (/ rrr )");
        lines.push_back("(setq rrr " + platform::MacroString(d.PageSetup) + ")");
        // EXPERT is raised during the import to hold back confirmation prompts: the answers come
        // in a fixed order, and an extra question would take the wrong one.
        lines.push_back("(command  \"_.Expert\" \"2\" \"_-psetupin\" " +
                        platform::MacroString(d.Container) + " rrr \"_expert\" \"0\")");
        lines.push_back("(setq  _res rrr)");
        lines.push_back(")");
    } else {
        lines.push_back("(defun addpg (/) ( setq _res " + platform::MacroString(d.PageSetup) +
                        "))");
    }
    lines.push_back("(defun plt (lyt  pc3 fn / )");
    std::string prefix = "\"\"";
    if (toFile) {
        const std::string folder = FolderPrefix(plotFolder);
        const fs::path name = fs::path(drawing).filename();
        // For /d/plan.dwg and the folder /out, several layouts give names such as
        // /out/plan_Layout1.plt, joined in AutoLISP from fn and the layout's name. A single layout
        // gives /out/plan.plt, and fn goes unused.
        if (several)
            lines.push_back("(setq epltfile (strcat fn lyt \".plt\"))");
        else
            lines.push_back(
                "(setq epltfile " +
                platform::MacroString(folder + fs::path(name).replace_extension(".plt").native()) +
                ")");
        lines.push_back("(command \"-plot\" \"\" lyt _res pc3 \"Y\" epltfile \"N\" \"\"))");
        prefix = platform::MacroString(folder + name.stem().native() + "_");
    } else {
        lines.push_back("(command \"-plot\" \"\" lyt _res pc3 \"N\" \"N\" \"\"))");
    }
    lines.push_back("(defun tt ( / )");
    // addpg has to run before the first plt, because it sets _res.
    lines.push_back("(addpg)");
    const std::string pc3 = platform::MacroString(Trimmed(d.Pc3));
    switch (d.LayoutMode) {
        case lmModelSpace:
            lines.push_back("(plt \"Model\" " + platform::MacroString(d.Pc3) + " " + prefix + ")");
            break;
        case lmAllLayouts:
            lines.push_back("(VL-LOAD-COM)");
            lines.push_back("(vlax-for layout ");
            lines.push_back("(vla-get-layouts    (vla-get-ActiveDocument (vlax-get-acad-object)))");
            lines.push_back("(setq nm (vla-get-name layout)) (setq i (vla-get-taborder layout))");
            // Model space has tab order 0, so this test leaves it out and plots the paper layouts.
            lines.push_back("(if (> i 0)");
            lines.push_back("(plt nm " + pc3 + " " + prefix + ")");
            lines.push_back(" ))");
            break;
        default:
            for (const std::string& entry : LayoutEntries(d.Layouts)) {
                // Numbers were checked to be digits only; anything else is a quoted name.
                const std::string layout = d.LayoutMode == lmLayoutNumbers
                                               ? "(gl " + Trimmed(entry) + ")"
                                               : platform::MacroString(entry);
                lines.push_back("(plt " + layout + " " + pc3 + " " + prefix + ")");
            }
            break;
    }
    lines.push_back(")");
    // This call at the top level makes loading the file do the plot, so the macro needs no further
    // command.
    lines.push_back("(tt)");
    return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string PlotLoadMacro(const tplotlayout& definition, const std::string& programPath) {
    std::string macro;
    if (!Trimmed(definition.Before).empty()) macro += LoadLine(Trimmed(definition.Before)) + "\r";
    macro += LoadLine(programPath) + "\r";
    if (!Trimmed(definition.After).empty()) macro += LoadLine(Trimmed(definition.After)) + "\r";
    return macro;
}

std::vector<std::string> PlotScriptLines(const tplotlayout& definition, const std::string& drawing,
                                         const std::string& programPath) {
    // The drawing must be opened first, because the loaded program works on the active document.
    std::vector<std::string> lines = {"_Open " + platform::MacroString(drawing)};
    if (!Trimmed(definition.Before).empty()) lines.push_back(LoadLine(Trimmed(definition.Before)));
    lines.push_back(LoadLine(programPath));
    if (!Trimmed(definition.After).empty()) lines.push_back(LoadLine(Trimmed(definition.After)));
    lines.push_back("_Close");
    return lines;
}

std::string PlotSetText(const std::vector<TPlotSetItem>& items) {
    std::string text;
    for (const TPlotSetItem& item : items)
        text += item.File + (item.Definition.empty() ? "" : ";" + item.Definition) + "\r\n";
    return text;
}

namespace {

// Each line without its line end, empty lines left out.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
    // The last line counts even without a line end. The view given to take points into text, so a
    // callback that keeps a line has to copy it, as both callers do.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) take(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

}  // namespace

std::vector<TPlotSetItem> ParsePlotSet(std::string_view text) {
    std::vector<TPlotSetItem> items;
    ForEachLine(text, [&](std::string_view line) {
        // The first semicolon divides and later ones belong to the definition: "a.dwg;A;B" gives
        // "a.dwg" and "A;B".
        const size_t semi = line.find(';');
        if (semi == std::string_view::npos)
            items.push_back({std::string(line), {}});
        else
            items.push_back(
                {std::string(line.substr(0, semi)), std::string(line.substr(semi + 1))});
    });
    return items;
}

std::vector<std::string> ParseDrawingList(std::string_view text) {
    std::vector<std::string> entries;
    ForEachLine(text, [&](std::string_view line) {
        // Without a tab the line stays whole; one that starts with a tab gives no entry.
        line = line.substr(0, line.find('\t'));
        if (!line.empty()) entries.emplace_back(line);
    });
    return entries;
}

}  // namespace qeldesk
