; HOLDUSER TICKS: stays resident and, for TICKS clock ticks (some 18.2 a
; second) from its start, answers every opening of ALLUSERS.DAT for writing
; with a sharing violation (20h), as DOS with SHARE answers while the host
; holds the user file deny-write for its record update. DOSBox has no
; SHARE: this stands in for it and for the host. Once the ticks have gone
; by, every call goes on to DOS. Loaded again, the new copy goes first and
; the old one, its time gone, passes the calls on.
%include "resident.inc"
        cpu 386
        org 100h
        jmp install

old21:    dd 0
deadline: dd 0
wanted:   db 'ALLUSERS.DAT'
wanted_length equ $ - wanted

handler:
        cmp ah, 3Dh
        jne chain
        test al, 3
        jz chain
        push eax
        push si
        push di
        push es
        mov ax, 40h
        mov es, ax
        mov eax, [es:6Ch]
        cmp eax, [cs:deadline]
        jae pass
        ; the end of the name at DS:DX, then its last characters in capitals
        mov si, dx
find_end:
        cmp byte [si], 0
        je at_end
        inc si
        jmp find_end
at_end:
        mov ax, si
        sub ax, dx
        cmp ax, wanted_length
        jb pass
        sub si, wanted_length
        mov di, wanted
compare:
        cmp di, wanted + wanted_length
        je refuse
        mov al, [si]
        cmp al, 'a'
        jb compared_case
        cmp al, 'z'
        ja compared_case
        sub al, 20h
compared_case:
        cmp al, [cs:di]
        jne pass
        inc si
        inc di
        jmp compare
refuse:
        pop es
        pop di
        pop si
        pop eax
        mov ax, 20h
        push bp
        mov bp, sp
        or byte [bp+6], 1       ; the carry of the caller's flags
        pop bp
        iret
pass:
        pop es
        pop di
        pop si
        pop eax
chain:
        jmp far [cs:old21]
resident_end:

install:
        read_ticks
        set_deadline
        stay_resident 21h, old21
