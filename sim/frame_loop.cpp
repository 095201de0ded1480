#include "sim/frame_loop.hpp"

#include <algorithm>

#include "gfx/glyph_font.hpp"
#include "gfx/scene.hpp"
#include "sim/sequencer.hpp"
#include "platform/helpers.hpp"
#include "sim/flight.hpp"
#include "sim/launch.hpp"
#include "sim/notation_play.hpp"
#include "sim/ticker.hpp"

namespace kivo {

namespace {


std::uint8_t Toggled(std::uint8_t flag) { return static_cast<std::uint8_t>(1 - flag); }

// The key poll: one key a frame; keys typed faster wait in the buffer.
void PollKey(Program& program) {
    Platform& platform = program.platform;
    SimState& sim = program.sim;
    if (!platform.KeyWaiting()) {
        sim.lastKey = 0;
        return;
    }
    const std::optional<std::uint8_t> key = platform.GetKey();
    // the host's input has ended for good: leave as after ESC
    sim.lastKey = key ? UpperChar(*key) : keycode::Esc;
}

// Tells the host what the ticker just drew, for displays that show it as text.
void ShowTicker(Program& program, const TickerWindow& window) {
    const SimState& sim = program.sim;
    std::string_view visible;
    TickerMarks marks;
    if (window.last > 0) {
        visible = std::string_view(program.pattern).substr(window.first - 1, window.last - window.first + 1);
        if (window.lowered >= window.first && window.lowered <= window.last) {
            marks.first = static_cast<int>(window.lowered - window.first);
            marks.count = static_cast<int>(std::min(window.loweredCount, window.last - window.lowered + 1));
        }
        if (window.also >= window.first && window.also <= window.last) {
            marks.also = static_cast<int>(window.also - window.first);
            marks.alsoCount = static_cast<int>(std::min(window.alsoCount, window.last - window.also + 1));
        }
    }
    program.platform.ShowTicker(visible, marks, sim.reverse == 1);
}

// Ball i's frame, as its language moves it.
void MoveOneBall(Program& program, int i) {
    switch (program.notation) {
        case Notation::Own: MoveBall(program, i); break;
        case Notation::Standard: MoveNotationBall(program, i); break;
    }
}

unsigned PresentDivisor(const SimState& sim) { return std::max<unsigned>(sim.presentDivisor, 1); }

// Whether the frame after this one presents a picture.
bool NextFramePresents(const SimState& sim) { return (sim.presentCounter + 1) % PresentDivisor(sim) == 0; }

// The picture under the next frame's strip: the guide lines and the balls
// where this frame moved them; with the hands, the figure and the hands under
// the balls and the guide lines again over the figure, the balls on top in the
// same order as always.
void DrawBalls(Program& program, int balls, bool handsFollow) {
    FrameBuffer& frame = *program.frameBuffer;
    const SimState& sim = program.sim;
    const BallLook look = BallLookOf(sim);
    ClearDrawn(frame);
    DrawGuideLines(frame, sim.centreLine);
    if (handsFollow && program.hands.shown) {
        DrawHands(frame, program.hands, look.scale);
        DrawGuideLines(frame, sim.centreLine);
    }
    for (int i = 1; i <= balls; ++i) DrawBall(frame, look, i, program.balls[i].x, program.balls[i].y);
}

}  // namespace

void StartAnimation(Program& program) {
    SimState& sim = program.sim;
    sim.hand = 0;
    sim.pos = 1;
    sim.tick = 0;
    sim.soundOn = 1;
    sim.centreLine = 1;
    sim.frameDelay = 0;
    sim.reverse = 0;
    sim.xScale = 1.0;
    sim.len = static_cast<int>(program.pattern.size());
    PlaceBalls(program);
    program.frameBuffer = std::make_unique<FrameBuffer>();  // obtained cleared
    program.platform.EnterGraphicsMode();
    // the hands start at the first frame that moves them, shown
    program.hands.started = false;
    program.hands.shown = true;
    switch (program.notation) {
        case Notation::Own: PreRoll(program); break;
        case Notation::Standard: StartNotationPlay(program); break;
    }
}

bool RunFrame(Program& program) {
    SimState& sim = program.sim;
    Platform& platform = program.platform;
    FrameBuffer& frame = *program.frameBuffer;
    const GlyphFont& font = *program.glyphFont;
    if (program.throwLog) ++program.throwLog->frame;

    switch (program.notation) {
        case Notation::Own: BeatStep(program); break;
        case Notation::Standard: NotationBeatStep(program); break;
    }

    // the ticker's window is found once for the picture and the host
    TickerWindow ticker;
    switch (program.notation) {
        case Notation::Own: ticker = TickerWindowOf(program.pattern, sim.pos, sim.len); break;
        case Notation::Standard: ticker = NotationTickerWindow(program); break;
    }

    // The counter is compared by remainder, so a lowered divisor lets it stand
    // above the divisor for a few frames.
    ++sim.presentCounter;
    const bool presents = sim.presentCounter % PresentDivisor(sim) == 0;
    // the strip lies over the last frame's balls and goes with the picture shown
    // now; in a frame that shows nothing it would be wiped unseen
    if (presents) {
        DrawTicker(frame, font, 0, 0, program.pattern, ticker);
        if (sim.reverse == 1) DrawReverseLabel(frame, font);
    }
    ShowTicker(program, ticker);
    if (presents) {
        sim.presentCounter = 0;
        platform.WaitRetrace();
        platform.Present(frame);
        MarkPresented(frame);  // what is drawn from here on is the next picture's damage
    }

    // This frame's balls are seen in the next frame's picture, if the next frame
    // shows one, drawn as they look before this frame's key.
    const int balls = BallsInPlay(sim);
    const bool handsFollow = HandsFollow(program);
    if (handsFollow && !program.hands.started) StartHands(program);
    for (int i = 1; i <= balls; ++i) MoveOneBall(program, i);
    if (handsFollow) StepHands(program);
    const bool drawn = NextFramePresents(sim);
    if (drawn) DrawBalls(program, balls, handsFollow);

    PollKey(program);
    ApplyKey(program);
    // A speed key may make the next frame a picture; the look is still this
    // frame's, since a frame reads one key and the speed keys change no look.
    if (!drawn && NextFramePresents(sim)) DrawBalls(program, balls, handsFollow);

    if (sim.frameDelay > 0) platform.PauseMs(sim.frameDelay);

    return sim.lastKey == keycode::Esc || sim.lastKey == keycode::Space;
}

void ApplyKey(Program& program) {
    SimState& sim = program.sim;
    const std::uint8_t key = sim.lastKey;
    switch (key) {
        case 'S':
            sim.soundOn = Toggled(sim.soundOn);
            break;
        case 'L':
            sim.centreLine = Toggled(sim.centreLine);
            break;
        case 'W':
            if (sim.xScale < 5) sim.xScale = sim.xScale + 0.1;
            break;
        case 'Q':
            if (sim.xScale > 0.5) sim.xScale = sim.xScale - 0.1;
            break;
        case '+':
            // raise the divisor up to 4 before the delay is lowered
            if (sim.presentDivisor < 4)
                ++sim.presentDivisor;
            else if (sim.presentDivisor == 4 && sim.frameDelay > 0)
                sim.frameDelay = static_cast<std::uint16_t>(sim.frameDelay - 10);
            break;
        case '-':
            // lower the divisor down to 1 before the delay is raised
            if (sim.presentDivisor > 1)
                --sim.presentDivisor;
            else if (sim.presentDivisor == 1 && sim.frameDelay < 100)
                sim.frameDelay = static_cast<std::uint16_t>(sim.frameDelay + 10);
            break;
        case 'P':
            sim.dotsMode = Toggled(sim.dotsMode);
            break;
        case kHandsKey:
            // only when the hands were asked for; otherwise J does nothing, as always
            if (HandsFollow(program)) program.hands.shown = !program.hands.shown;
            break;
        default:
            if (key >= '0' && key <= '9') {
                const char digit = static_cast<char>(key);
                const std::size_t at = sim.visibleBalls.find(digit);
                if (at != std::string::npos)
                    sim.visibleBalls.erase(at, 1);
                else
                    sim.visibleBalls.push_back(digit);
            }
            // M waits for the next frame's ball pass; SPACE and ESC end the
            // loop after the delay; every other code does nothing.
            break;
    }
}

AnimationOutcome FinishAnimation(Program& program) {
    program.frameBuffer.reset();
    program.platform.LeaveGraphicsMode();
    return program.sim.lastKey == keycode::Esc ? AnimationOutcome::Esc : AnimationOutcome::Space;
}

AnimationOutcome RunAnimation(Program& program, FrameObserver* observer) {
    StartAnimation(program);
    try {
        for (;;) {
            if (observer) observer->BeforeFrame();
            const bool ended = RunFrame(program);
            const bool goOn = observer ? observer->AfterFrame() : true;
            if (ended || !goOn) break;
        }
    } catch (...) {
        // whatever ends the program from inside a frame, the display goes back
        program.frameBuffer.reset();
        program.platform.LeaveGraphicsMode();
        throw;
    }
    return FinishAnimation(program);
}

}  // namespace kivo
