#pragma once

// The verbs' handlers, each through the security module's administration
// (dolki/Accounts.h, dolki/Audit.h), which makes every rule; a handler only
// reads its arguments, calls the module, and says what came of it. Each
// gives the exit status.

#include "Command.h"

namespace admin {

// The database (UserVerbs.cpp has the users, RightVerbs.cpp the rights and
// settings, ReadVerbs.cpp the trail and the history).
int runInit(const Invocation& invocation);
int runUpgrade(const Invocation& invocation);

int runUserAdd(const Invocation& invocation);
int runUserList(const Invocation& invocation);
int runUserShow(const Invocation& invocation);
int runUserLock(const Invocation& invocation);
int runUserUnlock(const Invocation& invocation);
int runUserReset(const Invocation& invocation);
int runUserRemove(const Invocation& invocation);
int runUserGroup(const Invocation& invocation);
int runGroupAdd(const Invocation& invocation);
int runGroupList(const Invocation& invocation);

int runRightGrant(const Invocation& invocation);
int runRightRevoke(const Invocation& invocation);
int runRightClear(const Invocation& invocation);
int runRightList(const Invocation& invocation);
int runSettingList(const Invocation& invocation);
int runSettingSet(const Invocation& invocation);

int runAudit(const Invocation& invocation);
int runLogins(const Invocation& invocation);

}
