#pragma once

// AI planning: providers, checked proposals, the planning prompt, the LM
// Studio client and the planning request. The child-process runner it uses
// is in process.h.
#include "sorvo/lm_studio_client.h"
#include "sorvo/planning_prompt.h"
#include "sorvo/planning_request.h"
#include "sorvo/proposal.h"
#include "sorvo/provider.h"
