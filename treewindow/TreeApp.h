#pragma once

// QURVO:TREEAPP — the tree window's procedure. Runs on the thread the host
// started it on: builds the menu tree, shows the window and returns when it
// is closed.
void TreeApp();
