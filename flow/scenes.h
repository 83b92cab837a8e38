// The scene update and the scene draw that the frame loop calls once each per frame.
#pragma once

void UpdateScene();
void DrawScene();
void DrawSplashScene();
