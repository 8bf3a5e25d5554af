#pragma once

// The recognition engine as tests see it from outside.
namespace VisionEngine {

// Whether the engine is free again: a new job is granted it within a few seconds.
bool isFree();

}
