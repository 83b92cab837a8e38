// The boss of the last stage: its frame and the sword's hit on it.
#pragma once

void UpdateBoss();
void HitBoss();
