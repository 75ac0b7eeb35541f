namespace { [[maybe_unused]] int xsimPlaceholder = 0; }
