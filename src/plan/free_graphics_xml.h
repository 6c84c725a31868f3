#pragma once

// Registers the plan-XML elements of the free graphics with the plan reader: "shape", "rect",
// "rrect", "oval", "line", "picture", "text" and "label" (with their character data and "br"
// line breaks), and installs the label factory behind TQV_Object::AddObjectLabel. Idempotent;
// call once at start-up before any room is read.

namespace qv {

void RegisterFreeGraphicsElements();

} // namespace qv
