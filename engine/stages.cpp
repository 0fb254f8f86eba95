// The one copy of the shared update stages that the small engine calls from
// each rule set's update; the full engine inlines them and builds nothing here.
#define TRS_STAGES_DEFINE
#include "stages.h"
