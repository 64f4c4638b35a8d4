#pragma once
// The stop signals of a headless program: SIGINT (Ctrl-C), SIGTERM and SIGHUP. The first one
// is only noted, and the program acts on it where it can (a run ends at the current clock,
// a batch starts no more replications); the handler puts back the dispositions found at the
// start, so a second signal ends the program at once. A signal ignored by whoever started
// the program (nohup) stays ignored.

namespace orvek {

void CatchStopSignals();
// A limit on the size of files (ulimit -f) would end the program at the first write past it,
// without a word and with its temporary files left: ignored, that write fails with EFBIG and
// is told like any other failed write. Called first thing by a headless program.
void IgnoreFileSizeSignal();
// The number of the first stop signal that came, or 0.
int StopSignal();

} // namespace orvek
