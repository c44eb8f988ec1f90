#pragma once
// The times of one simulation step, in milliseconds. Simulation time is the particles' own clock
// (birth, life, motion); frame time is the effect layer's time, at which animated properties of
// the effect and its elements are sampled.

namespace oxel::pyrel::lib {

struct SimulationTimes {
    double EndTime = 0.0;           // simulation time the whole evaluation will reach
    double Step = 0.0;              // simulation time advanced by this step
    double PreviousTime = 0.0;      // CurrentTime - Step
    double CurrentTime = 0.0;       // simulation time after the step
    double NextTime = 0.0;          // predicted simulation time one step later
    double FrameDuration = 0.0;     // one composition frame
    double PreviousFrameTime = 0.0; // FrameTime - FrameDuration
    double FrameTime = 0.0;         // layer time of the frame being simulated
    double NextFrameTime = 0.0;     // FrameTime + FrameDuration
};

} // namespace oxel::pyrel::lib
