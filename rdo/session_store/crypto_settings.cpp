/*
 * Returns each built-in secret from a function as a fresh string, so no static object has to be
 * constructed before first use.
 */
#include "rdo/session_store/crypto_settings.h"

namespace crypto_settings {

std::string StoredPasswordKeyText() { return "UZEoblN2oqODtHqcrus9YZLYnfJnx+3ioGbVMRF4gzn="; }

std::string StoredPasswordIvText() { return "j7L1RSDoDxq/HeRhilxQ2l=="; }

std::string CommandLinePassphrase() { return "1rHx4yXqfoCuHhyiP"; }

std::string CommandLinePadText() { return "0i7XnxNyow/DqF0uETu0JtGvModu7zFVW4R6FvkOP0w="; }

}  // namespace crypto_settings
