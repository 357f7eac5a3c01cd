/* Added to the linker's own layout for the screen saver (INSERT), so the file carries no section
   it does not need:
   - the call-frame tables (.eh_frame) are dropped: the program is built without exceptions and
     links no unwinder, so nothing ever reads them (the C runtime's start-up code hands them only
     to a libgcc DLL, which a static program never loads, and with none it hands over nothing);
   - the data, the thread-local storage template and the C runtime's start-up and exit lists
     share one section instead of taking a 512-byte section each. The template comes first, so
     that offsets into it are offsets into the section, as thread-local variables need; each list
     stays sorted by name, as the runtime's own markers ($A ... $Z) need. The linker's own .data,
     .tls and .CRT statements are left with nothing and make no section. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame*) }
  .data BLOCK(__section_alignment__) :
  {
    KEEP (*(.tls$AAA))
    KEEP (*(.tls))
    KEEP (*(.tls$))
    KEEP (*(SORT(.tls$*)))
    KEEP (*(.tls$ZZZ))
    *(.data)
    *(.data2)
    *(SORT(.data$*))
    KEEP (*(SORT(.CRT$*)))
  }
}
INSERT BEFORE .data;
ASSERT(__rt_psrelocs_size == 0, "pseudo-relocations: the runtime's relocator is not linked (pseudo_relocs.cpp)")
