#pragma once
// The pictures of the program's classes, under their table names (the icon
// names of the registry items), added to the kernel's pictures.
