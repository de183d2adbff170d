// A host session with an applied instance whose parameters the host keeps.
#pragma once

#include "host/instance.h"
#include "host_fixture.h"

class ParamsTest : public HostTest {
  protected:
    host::Instance instance_{host_};
};
