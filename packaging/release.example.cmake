# A release package's addresses (make package RELEASE_CONFIG=this-file): the
# deployed services and the public structure archives, each https. The
# program refuses, at start, any address that is not https or names this
# machine. The values below are placeholders.
set(LUMORA_SERVICES "https://services.lumora.example.com" CACHE STRING "")
set(LUMORA_PDB_ARCHIVE "https://pdb.archive.example.org" CACHE STRING "")
set(LUMORA_PDB_DEV_ARCHIVE "https://pdb-dev.archive.example.org" CACHE STRING "")
set(LUMORA_SWISSMODEL_ARCHIVE "https://swissmodel.archive.example.org" CACHE STRING "")
set(LUMORA_ALPHAFOLDDB_ARCHIVE "https://alphafolddb.archive.example.org" CACHE STRING "")
set(LUMORA_MODELARCHIVE_ARCHIVE "https://modelarchive.archive.example.org" CACHE STRING "")
set(LUMORA_PUBCHEM_ARCHIVE "https://pubchem.archive.example.org" CACHE STRING "")
