// filled by the search core
