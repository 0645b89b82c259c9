// Moved to tests/support/api_server_client.h; kept for the tests that still name this path.
#pragma once

#include "tests/support/api_server_client.h"
