#pragma once
// The instruments at start: the instrument data file read into the instrument model, which fills the
// main window's list, without making the instrument editor (it is made when first shown, and reads
// the file itself then). A missing file means the default set, written at once; a file that cannot be
// read means the default set for this run, the file left alone, and a message.

namespace InstrumentsAtStart {
void load();
} // namespace InstrumentsAtStart
