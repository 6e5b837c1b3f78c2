#include "assets/file_system.hpp"
