// The batch plot's generated AutoLISP program, load macro and script lines, word for word, and
// its list files: plot sets and drawing lists.
#include <gtest/gtest.h>

#include "filemanager/window/PlotScript.h"

using namespace qeldesk;

namespace {

// Turns a tab number into a layout name by walking all layouts and keeping the one whose tab order
// equals n. The last setq makes that name the function's value, so a call can stand directly as
// the first argument of plt.
const char* const kGetLayout =
    "(defun GL (N / i nm) (VL-LOAD-COM)\r\n"
    "(vlax-for layout  (vla-get-layouts (vla-get-ActiveDocument (vlax-get-acad-object)))\r\n"
    "(setq nm (vla-get-name layout) )  (setq i (vla-get-taborder layout))\r\n"
    "(if (= i n) (setq out nm))  )  (setq out out) )\r\n";
// Imports the page setup from the container drawing, with Expert raised to 2 for the command and
// put back to 0 after it. The name is left in _res, which is not local, because plt reads it
// later.
const char* const kAddPageFromContainer =
    "(defun addpg (/ rrr )\r\n"
    "(setq rrr \"A3 \\\"wide\\\"\")\r\n"
    "(command  \"_.Expert\" \"2\" \"_-psetupin\" \"/std/pages.dwg\" rrr \"_expert\" \"0\")\r\n"
    "(setq  _res rrr)\r\n"
    ")\r\n";
// The file name is prefix, layout and extension joined at run time: "/out/Bridge deck_" and
// "Front" give "/out/Bridge deck_Front.plt". addpg must have run before, as _res is taken from it.
const char* const kPlotToFile =
    "(defun plt (lyt  pc3 fn / )\r\n"
    "(setq epltfile (strcat fn lyt \".plt\"))\r\n"
    "(command \"-plot\" \"\" lyt _res pc3 \"Y\" epltfile \"N\" \"\"))\r\n";
// The same three parameters as the form that plots to a file, so calls look alike; fn is not used
// here.
const char* const kPlotToDevice =
    "(defun plt (lyt  pc3 fn / )\r\n"
    "(command \"-plot\" \"\" lyt _res pc3 \"N\" \"N\" \"\"))\r\n";

// The page setup name holds quotes on purpose, so every expected program also shows them escaped.
// What layouts means depends on the mode, and an empty container selects the one-line addpg.
tplotlayout Definition(uint8_t mode, std::string layouts, std::string container = "",
                       std::string pc3 = "") {
    tplotlayout d;
    d.Name = "A3";
    d.PageSetup = "A3 \"wide\"";
    d.Container = std::move(container);
    d.Pc3 = std::move(pc3);
    d.LayoutMode = mode;
    d.Layouts = std::move(layouts);
    return d;
}

TEST(PlotProgram, GoldenProgramForEachLayoutMode) {
    // Programs are compared as whole strings, so any change of spacing or line ends in the
    // generator has to be repeated here. The rows also cover cleaning of input: " Plotter.pc3 "
    // loses its blanks, "/out" and "/out/" give the same prefix, and a folder of blanks counts as
    // none.
    struct Case {
        const char* Name;
        tplotlayout D;
        bool ToFile;
        std::string Folder;
        std::string Program;
    } cases[] = {
        // Layouts 1 and 3 to files named prefix + layout name + ".plt".
        {"numbers, container, PC3, to file",
         Definition(lmLayoutNumbers, "1;3", "/std/pages.dwg", " Plotter.pc3 "), true, "/out",
         std::string(kGetLayout) + kAddPageFromContainer + kPlotToFile +
             "(defun tt ( / )\r\n(addpg)\r\n"
             "(plt (gl 1) \"Plotter.pc3\" \"/out/Bridge deck_\")\r\n"
             "(plt (gl 3) \"Plotter.pc3\" \"/out/Bridge deck_\")\r\n)\r\n(tt)\r\n"},
        // A single layout of a definition without container: one plot file, the one-line addpg.
        {"names, one layout, to file", Definition(lmLayoutNames, "Front"), true, "/out/",
         std::string(kGetLayout) +
             "(defun addpg (/) ( setq _res \"A3 \\\"wide\\\"\"))\r\n"
             "(defun plt (lyt  pc3 fn / )\r\n"
             "(setq epltfile \"/out/Bridge deck.plt\")\r\n"
             "(command \"-plot\" \"\" lyt _res pc3 \"Y\" epltfile \"N\" \"\"))\r\n"
             "(defun tt ( / )\r\n(addpg)\r\n"
             "(plt \"Front\" \"\" \"/out/Bridge deck_\")\r\n)\r\n(tt)\r\n"},
        // Names are quoted with their quotes and backslashes escaped, never run.
        {"names to the device", Definition(lmLayoutNames, "a\")(command \"x;b\\", "", "P.pc3"),
         false, "",
         std::string(kGetLayout) + "(defun addpg (/) ( setq _res \"A3 \\\"wide\\\"\"))\r\n" +
             kPlotToDevice +
             "(defun tt ( / )\r\n(addpg)\r\n"
             "(plt \"a\\\")(command \\\"x\" \"P.pc3\" \"\")\r\n"
             "(plt \"b\\\\\" \"P.pc3\" \"\")\r\n)\r\n(tt)\r\n"},
        // Model space with the folder box empty: the drawing's name with ".plt".
        {"model space, no folder", Definition(lmModelSpace, "1;2"), true, "  ",
         std::string(kGetLayout) +
             "(defun addpg (/) ( setq _res \"A3 \\\"wide\\\"\"))\r\n"
             "(defun plt (lyt  pc3 fn / )\r\n"
             "(setq epltfile \"Bridge deck.plt\")\r\n"
             "(command \"-plot\" \"\" lyt _res pc3 \"Y\" epltfile \"N\" \"\"))\r\n"
             "(defun tt ( / )\r\n(addpg)\r\n"
             "(plt \"Model\" \"\" \"Bridge deck_\")\r\n)\r\n(tt)\r\n"},
        {"all layouts, container, PC3, to device",
         Definition(lmAllLayouts, "", "/std/pages.dwg", "P.pc3"), false, "/out",
         std::string(kAddPageFromContainer) + kPlotToDevice +
             "(defun tt ( / )\r\n(addpg)\r\n(VL-LOAD-COM)\r\n(vlax-for layout \r\n"
             "(vla-get-layouts    (vla-get-ActiveDocument (vlax-get-acad-object)))\r\n"
             "(setq nm (vla-get-name layout)) (setq i (vla-get-taborder layout))\r\n"
             "(if (> i 0)\r\n(plt nm \"P.pc3\" \"\")\r\n ))\r\n)\r\n(tt)\r\n"},
    };
    for (const Case& c : cases) {
        // An empty text means no problem, so each definition with an expected program must also
        // pass the check.
        EXPECT_EQ(PlotDefinitionProblem(c.D, "/w/Bridge deck.dwg", c.Folder), "") << c.Name;
        EXPECT_EQ(JoinCrLf(PlotProgramLines(c.D, "/w/Bridge deck.dwg", c.ToFile, c.Folder)),
                  c.Program)
            << c.Name;
    }
}

TEST(PlotProgram, LayoutNumbersAreWholeNumbersAndNamesHoldNoLineBreak) {
    // Numbers go into the program bare, as in (gl 1), so "2)" would close that form early and is
    // refused. Names are written as quoted strings, which is why "(front)" passes, and model space
    // does not use the layouts at all. Blanks and empty pieces between separators are accepted. A
    // line break is refused in the drawing's name too.
    struct Case {
        uint8_t Mode;
        const char* Layouts;
        const char* Drawing;
        bool Refused;
    } cases[] = {
        {lmLayoutNumbers, "1; 3,,4", "/w/a.dwg", false},
        {lmLayoutNumbers, "1;(command \"erase\" \"all\")", "/w/a.dwg", true},
        {lmLayoutNumbers, "2)", "/w/a.dwg", true},
        {lmLayoutNumbers, "-1", "/w/a.dwg", true},
        {lmLayoutNumbers, "1.5", "/w/a.dwg", true},
        {lmLayoutNames, "(front)", "/w/a.dwg", false},
        {lmModelSpace, "(", "/w/a.dwg", false},
        {lmLayoutNames, "front", "/w/a\n.dwg", true},
        {lmLayoutNames, "front\r", "/w/a.dwg", true},
    };
    for (const Case& c : cases) {
        tplotlayout d = Definition(c.Mode, c.Layouts);
        EXPECT_EQ(!PlotDefinitionProblem(d, c.Drawing, "").empty(), c.Refused) << c.Layouts;
    }
    // The table looks only at whether there is a message; its wording is pinned once, here, and
    // quotes the whole entry.
    EXPECT_EQ(PlotDefinitionProblem(Definition(lmLayoutNumbers, "1;(3)"), "/w/a.dwg", ""),
              "Layout number(s) must be whole numbers divided by \";\" or \",\": 1;(3)");
}

TEST(PlotProgram, LoadMacroAndScriptLinesLoadTheDrawingsOwnProgram) {
    tplotlayout d = Definition(lmLayoutNumbers, "1");
    // With no programs set for before and after, the macro is a single load. Each load ends in a
    // bare carriage return, not the CR LF used in the program text.
    EXPECT_EQ(PlotLoadMacro(d, "/tmp/qel-plot-x/$b.lsp"), "(load \"/tmp/qel-plot-x/$b.lsp\")\r");
    // Blanks around the path are dropped, while the quote inside it is kept and escaped.
    d.Before = " /lisp/be\"fore.lsp ";
    d.After = "/lisp/af\\ter.lsp";
    EXPECT_EQ(PlotLoadMacro(d, "/t/$b.lsp"),
              "(load \"/lisp/be\\\"fore.lsp\")\r(load \"/t/$b.lsp\")\r"
              "(load \"/lisp/af\\\\ter.lsp\")\r");
    // The same three loads in the same order, placed between opening and closing the drawing.
    // These are separate lines without line ends, unlike the macro.
    EXPECT_EQ(PlotScriptLines(d, "/w/\"q\".dwg", "/t/$b2.lsp"),
              (std::vector<std::string>{"_Open \"/w/\\\"q\\\".dwg\"",
                                        "(load \"/lisp/be\\\"fore.lsp\")", "(load \"/t/$b2.lsp\")",
                                        "(load \"/lisp/af\\\\ter.lsp\")", "_Close"}));
}

TEST(PlotListFiles, PlotSetsAndDrawingLists) {
    // An item without a definition is written without a separator. Reading splits at the first
    // semicolon, so the definition name "A1;wide" survives the round trip.
    const std::vector<TPlotSetItem> items = {
        {"/w/a.dwg", "A3"}, {"/w/b.dwg", ""}, {"/w/c.dwg", "A1;wide"}};
    const std::string text = PlotSetText(items);
    EXPECT_EQ(text, "/w/a.dwg;A3\r\n/w/b.dwg\r\n/w/c.dwg;A1;wide\r\n");
    EXPECT_EQ(ParsePlotSet(text), items);
    // Reading is more lenient than writing: bare line feeds, blank lines, a separator with nothing
    // after it and a last line without an end are all accepted.
    EXPECT_EQ(ParsePlotSet("x.dwg;\n\ny.dwg"),
              (std::vector<TPlotSetItem>{{"x.dwg", ""}, {"y.dwg", ""}}));
    // Text after a tab is a comment, and a line with nothing before its tab names no drawing.
    EXPECT_EQ(ParseDrawingList("/p/A.dwg\tthe plan\r\n\r\n/p/B.dxf\n\tonly a comment\n/p/C.dwg"),
              (std::vector<std::string>{"/p/A.dwg", "/p/B.dxf", "/p/C.dwg"}));
}

}  // namespace
