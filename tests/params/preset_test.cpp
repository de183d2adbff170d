#include "params_fixture.h"
