#pragma once
#include "audiographer/export_analysis.h"
