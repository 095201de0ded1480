// The beat schedule of the jugglers' notation: what each hand throws at each
// beat, which ball it takes and how that ball flies so that it comes down in
// the hand that throws it next, at the beat its weight says. The schedule is
// the pattern of the model (program.notationPlay.pattern). The program's own
// language never comes here; it keeps its sequencer.
#pragma once

#include "sim/program.hpp"

namespace kivo {

// Frames from one beat to the next: the first tick count above the beat threshold.
int BeatFrames(const SimState& sim);

// The height factor of a throw of the given weight at the beat length of the
// ball count (as the height table gives for the program's own digits): the
// launch speed, over 0.2, at which the ball comes down in the hand a quarter
// beat before it is thrown again.
double NotationThrowHeight(int weight, int beatFrames);

// The schedule's start: balls placed as the starting balls say, no beat played.
void StartNotationPlay(Program& program);

// Counts the frame; on a beat throws what the schedule says and moves on.
void NotationBeatStep(Program& program);

// Where juggler j stands in the picture: its middle, and the way it faces
// times its width (juggler 1 seen from behind at the left, juggler 2 facing
// it at the right, each at half the width); one juggler at 0 facing 1.
struct JugglerStand {
    double middle = 0;
    double facing = 1;
};
JugglerStand StandOfJuggler(const Program& program, int juggler);

// Moves ball i a frame as MoveBall does; with several jugglers a ball in a
// hand moves as in its juggler's own picture (its middle, the way it faces).
void MoveNotationBall(Program& program, int i);

// The ticker's window around the beat played last, with all of the text it
// was written with marked: a pair, a multiplex, the mirrored half of a *.
TickerWindow NotationTickerWindow(const Program& program);

}  // namespace kivo
