/*
 * Takes the program from its start to its exit code: it loads the font, then keeps showing a help
 * screen, asking for a pattern and running its animation. The shared Program carries the font, the
 * pattern and the simulation's settings between these steps. StartUp has to succeed before
 * MenuLoop begins. Every planned end goes through ExitProgram, however deep in the calls, and
 * RunProgram turns the ProgramExit it catches into the returned code.
 */
#include "frontend/menu.hpp"

#include <array>

#include "pattern/analysis.hpp"
#include "platform/helpers.hpp"
#include "sim/frame_loop.hpp"

namespace kivo {

namespace {

// StartUp asks for this much twice, before and after it takes the font's memory, so a block of
// this size must still fit with the font in place.
constexpr std::size_t kBlockBytes = 64000;

// Both screens have 16 entries, written one a line, so the prompt lands on the same row in either
// notation. The keys at the left are repeated in both, so a changed key must be changed twice.
constexpr std::array<std::string_view, 16> kHelpScreen = {
    kTitleLine,
    "",
    "Keys during simulation             KIVO Siteswap language",
    "----------------------             ----------------------",
    "[S]   Toggle sound                 0-9   Throw weight 0-9",
    "[L]   Toggle center line           M     Column middle",
    "[Q]   Scale down on X              O     Column outside",
    "[Z]   Scale up on X                S     Same hand",
    "[M]   Quickly pass ball            T     Over the top (tennis)",
    "[P]   Toggle dots/balls            !     Toggle reverse",
    "[+]   Increase animation speed     +     Throw more than one ball",
    "[-]   Decrease animation speed     .     No throw",
    "[1-9] Toggle ball",
    "[SPC] Return to this screen",
    "[ESC] Quit the program",
    "",
};

// The same keys beside the jugglers' notation, when it is chosen.
constexpr std::array<std::string_view, 16> kNotationHelpScreen = {
    kTitleLine,
    "",
    "Keys during simulation             Jugglers' notation",
    "----------------------             ------------------",
    "[S]   Toggle sound                 0-9   Throw weight 0-9",
    "[L]   Toggle center line           a-z   Throw weight 10-35",
    "[Q]   Scale down on X              (4,4) Both hands at once",
    "[Z]   Scale up on X                x     Crossing throw in a pair",
    "[M]   Quickly pass ball            *     Again, hands swapped",
    "[P]   Toggle dots/balls            [32]  Balls thrown together",
    "[+]   Increase animation speed     <a|b> Two jugglers' throws",
    "[-]   Decrease animation speed     p     A pass to the other one",
    "[1-9] Toggle ball",
    "[SPC] Return to this screen",
    "[ESC] Quit the program",
    "",
};

[[noreturn]] void MemoryMessage(Platform& platform) {
    WriteLine(platform, kTitleLine);
    platform.WriteLineEnd();
    WriteLine(platform, "Not enough heap memory available. You need at least 153 K.");
    ExitProgram(0);
}

void FarewellLines(Platform& platform) {
    WriteLine(platform, "Thank's for using KIVO.");
    WriteLine(platform, "Hope you found some nice patterns!");
    platform.WriteLineEnd();
    WriteLine(platform, "Good luck...");
}

}  // namespace

void StartUp(Program& program) {
    Platform& platform = program.platform;
    platform.ClearScreen();
    if (!platform.CanObtainBlock(kBlockBytes)) MemoryMessage(platform);
    program.glyphFont = std::make_unique<GlyphFont>();
    if (!platform.CanObtainBlock(kBlockBytes)) MemoryMessage(platform);

    const FontReadResult read = platform.ReadFile("font.dat", program.glyphFont->data(), kGlyphFontBytes);
    switch (read.status) {
        // No break follows the exits in this switch: they rely on ExitProgram not returning, or
        // the next case would run.
        case FontReadStatus::NotFound:
            WriteLine(platform, "The file font.dat was not found.");
            ExitProgram(0);
        case FontReadStatus::ReadError:
            // a system error, not a short file: one line on standard error
            platform.ReportError("kivo: cannot read font.dat: " + read.reason);
            ExitProgram(1);
        case FontReadStatus::Ok:
            break;
    }
    // An Ok status does not mean a whole font: a short file reads without error and is caught only
    // by this count.
    if (read.bytesRead < kGlyphFontBytes) {
        WriteLine(platform, "The file font.dat " + std::string(kFontSizeRule));
        ExitProgram(0);
    }
}

// Gives one byte for each byte taken, so an empty line stays empty, which MenuLoop tests after
// this call.
Cp437Text UpperPattern(std::string_view text) {
    Cp437Text upper;
    upper.reserve(text.size());
    for (char ch : text) {
        // The cast comes first because char may be signed, and codes above 127 would then be
        // negative.
        std::uint8_t code = UpperChar(static_cast<std::uint8_t>(ch));
        if (code == 134) code = 143;       // a-ring
        else if (code == 132) code = 142;  // a-umlaut
        else if (code == 148) code = 153;  // o-umlaut
        upper.push_back(static_cast<char>(code));
    }
    return upper;
}

void MenuLoop(Program& program) {
    Platform& platform = program.platform;
    for (;;) {
        // Set again each round, so balls hidden during the last animation do not stay hidden in
        // the next.
        program.sim.visibleBalls = "0123456789";
        platform.ClearScreen();
        switch (program.notation) {
            case Notation::Own:
                for (std::string_view line : kHelpScreen) WriteLine(platform, line);
                break;
            case Notation::Standard:
                for (std::string_view line : kNotationHelpScreen) WriteLine(platform, line);
                break;
        }
        platform.WriteText("KIVO-Siteswap : ");
        std::optional<Cp437Text> line = platform.ReadLineFor(Question::Pattern);
        if (!line) {
            // the end of the input at the prompt counts as an empty line
            platform.WriteLineEnd();
            line.emplace();
        }
        program.pattern = UpperPattern(*line);
        platform.WriteLineEnd();
        if (program.pattern.empty()) {
            FarewellLines(platform);
            ExitProgram(0);
        }
        bool accepted = false;
        try {
            // False sends the user back to the help screen and a new prompt.
            accepted = PreparePattern(program);
        } catch (const InputEndedInDialog&) {
            // Input that ends inside a dialog is treated like an empty pattern: a farewell and
            // code 0.
            platform.WriteLineEnd();
            FarewellLines(platform);
            ExitProgram(0);
        }
        if (!accepted) continue;
        // Only Esc ends the program here; after any other outcome the loop shows the menu again.
        if (RunAnimation(program) == AnimationOutcome::Esc) {
            WriteLine(platform, kTitleLine);
            platform.WriteLineEnd();
            FarewellLines(platform);
            program.glyphFont.reset();
            ExitProgram(0);
        }
    }
}

int RunProgram(Program& program) {
    try {
        StartUp(program);
        MenuLoop(program);
    } catch (const ProgramExit& exit) {
        // The exit arrives as an exception, so the locals of the calls it leaves are destroyed
        // before the code is returned. Other exceptions pass through to the caller.
        return exit.code;
    }
    return 0;
}

}  // namespace kivo
