#pragma once
// The FUSE 3 interface the mount is written to (the loop configuration of 3.12).
#define FUSE_USE_VERSION 312
