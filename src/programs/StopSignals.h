#pragma once
// The stop signals of a headless program: SIGINT (Ctrl-C), SIGTERM and SIGHUP. The first one
// is only noted, and the program acts on it where it can (a run ends at the current clock,
// a batch starts no more replications); the handler puts back the dispositions found at the
// start, so a second signal ends the program at once. A signal ignored by whoever started
// the program (nohup) stays ignored.

namespace orvek {

void CatchStopSignals();
// The number of the first stop signal that came, or 0.
int StopSignal();

} // namespace orvek
