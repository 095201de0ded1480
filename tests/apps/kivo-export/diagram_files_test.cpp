// kivo-export --ladder and --causal: SVG 1.1 files of the diagrams, alone or
// beside the animation's outputs, written as the other outputs are.
#include <regex>
#include <set>

#include "diagram/diagram_svg.hpp"
#include "recording/diagram_recording.hpp"
#include "support/export_rig.hpp"

namespace kivo::test {
namespace {

using DiagramFiles = ExportRig;

// The elements and attributes of SVG 1.1 that the diagrams may use.
void ExpectSvg11(const std::string& svg) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: text before the XML declaration gives npos, not 0.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\"", 0), 0u);
    EXPECT_NE(svg.find("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                       "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"),
              std::string::npos);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\""), std::string::npos);
    // These two sets are allow-lists: an element or attribute that the drawing code starts to use
    // has to be entered here as well, once it is known to belong to SVG 1.1.
    const std::set<std::string> elements = {"svg", "title", "desc", "defs", "style", "clipPath", "rect", "marker",
                                            "path", "line", "text", "g", "circle"};
    const std::set<std::string> attributes = {"xmlns", "version", "width", "height", "viewBox", "type", "id", "x",
                                              "y", "class", "x1", "y1", "x2", "y2", "d", "stroke", "fill",
                                              "clip-path", "marker-end", "refX", "refY", "markerWidth",
                                              "markerHeight", "orient", "cx", "cy", "r", "text-anchor"};
    // Group 1 is the element's name and group 2 its whole attribute list. The XML declaration, the
    // DOCTYPE and closing tags do not match, as a letter has to follow the opening bracket.
    const std::regex tag("<([A-Za-z]+)((?:\\s+[A-Za-z:-]+=\"[^\"]*\")*)\\s*/?>");
    const std::regex attribute("([A-Za-z:-]+)=\"");
    int tags = 0;
    for (std::sregex_iterator it(svg.begin(), svg.end(), tag), end; it != end; ++it, ++tags) {
        EXPECT_TRUE(elements.count((*it)[1])) << (*it)[1];
        // The iterators below point into this string, so it needs a name and has to outlive the
        // inner loop.
        const std::string list = (*it)[2];
        for (std::sregex_iterator a(list.begin(), list.end(), attribute); a != std::sregex_iterator(); ++a)
            EXPECT_TRUE(attributes.count((*a)[1])) << (*it)[1] << " " << (*a)[1];
    }
    // Without a minimum, a file in which the pattern matched nothing would pass the loop
    // unchecked.
    EXPECT_GT(tags, 20);
    // opened and closed in order (xmllint, where it is there, says so too)
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST_F(DiagramFiles, WritesBothDiagramsAloneOrBesideTheGif) {
    const Run alone = Export({"531", "--ladder", "l.svg", "--causal", "c.svg", "--font", fontPath});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"c.svg", "l.svg"}));
    const std::string ladder = ReadText(dir + "/l.svg");
    const std::string causal = ReadText(dir + "/c.svg");
    ExpectSvg11(ladder);
    ExpectSvg11(causal);
    EXPECT_NE(ladder.find("<title>Ladder diagram of 531</title>"), std::string::npos);
    EXPECT_NE(causal.find("marker-end=\"url(#head)\""), std::string::npos);
    // The shell returns 0 only where xmllint can be run, so elsewhere the check is skipped rather
    // than failed. With --nonet the DTD named in the file is not fetched.
    if (std::system("xmllint --version >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout --nonet " + ShellQuoted(dir + "/l.svg") + " " +
                               ShellQuoted(dir + "/c.svg") + " 2>/dev/null").c_str()), 0);
    }
    // what the program's own diagram says, whatever keys the GIF was given
    RecordingSetup setup;
    setup.pattern = "531";
    std::string refusal;
    // A refusal leaves no diagram. The empty one stands in, so that the next line can report the
    // refusal's words instead of the test reading an empty optional.
    const Diagram diagram = RecordDiagram(setup, refusal).value_or(Diagram{});
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(ladder, DiagramSvg(diagram, DiagramView::Ladder, "531"));
    EXPECT_EQ(causal, DiagramSvg(diagram, DiagramView::Causal, "531"));

    const Run beside = Export({"531", "-o", "a.gif", "--frames", "50", "--keys", "10:M,20:W", "--ladder", "l2.svg",
                               "--notation", "kivo", "--font", fontPath});
    ASSERT_EQ(beside.exitCode, 0) << beside.err;
    // The keys at frames 10 and 20 go to the animation alone, and naming the kivo notation equals
    // leaving it out: the ladder has to match the first export byte for byte.
    EXPECT_EQ(ReadText(dir + "/l2.svg"), ladder);
    EXPECT_GT(ReadText(dir + "/a.gif").size(), 1000u);

    // Brackets, comma and x are outside the characters that kivo's own notation takes, so this
    // pattern needs the standard one.
    const Run notation = Export({"(4,2x)*", "--notation", "standard", "--causal", "box.svg", "--font", fontPath});
    ASSERT_EQ(notation.exitCode, 0) << notation.err;
    ExpectSvg11(ReadText(dir + "/box.svg"));
}

TEST_F(DiagramFiles, RefusesWhatItCannotWriteAndLeavesNothing) {
    struct Refused {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    // Code 2 is for faulty arguments, 1 for a refused pattern or a failed write. In the third case
    // both outputs share a name, yet the words expected are those about the .gif ending. 543 is
    // invalid because its throws collide: 0+5, 1+4 and 2+3 all land on beat 5.
    const std::vector<Refused> cases = {
        {{"531", "--ladder", "l.png"}, 2, "--ladder: 'l.png' is not a .svg file"},
        {{"531", "--ladder", "d.svg", "--causal", "d.svg"}, 2, "two outputs name the same file"},
        {{"531", "-o", "x.svg", "--ladder", "x.svg"}, 2, "is not a .gif file"},
        {{"5x1", "--ladder", "l.svg"}, 1, "Patterns may only contain"},
        {{"543", "--notation", "standard", "--causal", "c.svg"}, 1, "Not valid"},
        {{"531", "--ladder", "missing/l.svg"}, 1, "missing"},
    };
    for (const Refused& refused : cases) {
        std::vector<std::string> args = refused.args;
        args.push_back("--font");
        args.push_back(fontPath);
        const Run run = Export(args);
        // The label reads the third argument, so every case needs at least three.
        EXPECT_EQ(run.exitCode, refused.code) << refused.args[0] << " " << refused.args[2];
        EXPECT_NE(run.err.find(refused.says), std::string::npos) << run.err;
        // The folder is not emptied between cases, so a file left by one also fails those after
        // it.
        EXPECT_EQ(Listing(dir), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kivo::test
