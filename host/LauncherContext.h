#pragma once

// The context the frame hands the launcher (protocol/FrameProtocol.h's
// TreeContext), from the session's options, set where the launcher reads it.

#include "HostOptions.h"

#include "protocol/FrameProtocol.h"

namespace host {

qurvo::TreeContext treeContextOf(const HostOptions& options);
// Sets the data module's shared globals the tree window reads at its set-up.
void handToLauncher(const qurvo::TreeContext& context);

}
