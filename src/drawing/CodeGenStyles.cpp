// Bodies of the ISO generator that the normal style calls but that are not written yet: the cut
// of the remained support or the remain line, the third cut as a pass of its own, and the
// scrapless and blanking-die styles. Until they are, they write nothing.
#include "drawing/CodeGenTrv3.h"

void TTrv3Code::WriteRemainCut(TTraceNode &) {}

void TTrv3Code::WriteFullPass(TTraceNode &, int, bool, bool, bool, int) {}

void TTrv3Code::WriteScraplessStyle(TTraceNode &) {}

void TTrv3Code::WriteBlankingDieStyle(TTraceNode &) {}
