/* The carried module image: the checked TRS file of the build, included as it
   is into writable data, since the engine restores its samples in place. */
    .data
    .balign 16
    .globl trs_carried_module
    .globl trs_carried_module_end
trs_carried_module:
    .incbin "carried.trs"
trs_carried_module_end:
#if defined(__ELF__)
    .section .note.GNU-stack,"",@progbits
#endif
