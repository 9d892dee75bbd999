#pragma once

// What the test bodies remember (TestBodies.cpp), for the test exports.
const char *testLastSettings();
double testLastCompany();
int testLastModal();
int testLibExits();
// "<export>: <message>" of the last failure the boundary logged.
const char *testLastLog();
